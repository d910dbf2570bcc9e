import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterAll, afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { STOCKTAKE_STORAGE_KEY, bookMovement, createArticle, ensureSection } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput, failReads, failWritesWithQuota } from "@/store/testing";
import { STORED_CHECK_MS } from "./countStore";
import { StocktakingPage } from "./StocktakingPage";

const NOW = new Date("2026-12-14T08:30:00.000Z");

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  localStorage.clear();
  await resetDbForTests();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});
// A running stocktake looks again after its last write whether the storage kept it;
// the window must still be there when the last test's look comes.
afterAll(() => new Promise((resolve) => setTimeout(resolve, STORED_CHECK_MS)));

async function threeArticles() {
  const rohre = await ensureSection("Rohre");
  const platten = await ensureSection("Platten");
  const ids = [
    await createArticle(articleInput({ artikelnummer: "R-1", name: "Rohr", sectionId: rohre, menge: 10, einheit: "m", ekPreis: 4.9, lagerort: "Halle 1" })),
    await createArticle(articleInput({ artikelnummer: "R-2", name: "Muffe", sectionId: rohre, menge: 12.5 })),
    await createArticle(articleInput({ artikelnummer: "P-1", name: "Platte", sectionId: platten, menge: 3, einheit: "Platte" })),
  ];
  return ids;
}

const stored = () => JSON.parse(localStorage.getItem(STOCKTAKE_STORAGE_KEY) ?? "null");
const field = (nummer: string) => screen.getByLabelText(`Gezählt: ${nummer}`) as HTMLInputElement;
const row = (nummer: string) => field(nummer).closest("tr") as HTMLElement;
const type = (nummer: string, text: string) => fireEvent.change(field(nummer), { target: { value: text } });
const progress = () => screen.getByText(/gezählt \(/).textContent;

function runStocktake(counts: Record<string, string>) {
  localStorage.setItem(STOCKTAKE_STORAGE_KEY, JSON.stringify({ startedAt: "2026-12-13T07:00:00.000Z", counts }));
}

// Holds the stocktake table in a write transaction until released, so that a
// finish waits halfway, with its confirm agreed and nothing written yet.
function holdStocktakes() {
  let held = true;
  const db = getDb();
  const done = db.transaction("rw", db.inventuren, async () => {
    while (held) await db.inventuren.count();
  });
  return async () => {
    held = false;
    await done;
  };
}

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("start view", () => {
  test("without articles the start is refused and the history is empty", async () => {
    render(<StocktakingPage />);
    const button = await screen.findByRole("button", { name: "Inventur starten" });
    expect((button as HTMLButtonElement).disabled).toBe(true);
    expect(button.getAttribute("title")).toBe("Erst Artikel anlegen");
    expect(screen.getByText("Es sind noch keine Artikel angelegt.")).toBeTruthy();
    expect(screen.getByText("Noch keine Inventur durchgeführt.")).toBeTruthy();
  });

  test("a stored stocktake whose record the history holds is finished: its key goes and the history shows it once", async () => {
    const [r1] = await threeArticles();
    runStocktake({ [r1]: "8" });
    await getDb().inventuren.add({
      startedAt: new Date("2026-12-13T07:00:00.000Z"),
      finishedAt: new Date("2026-12-13T09:00:00.000Z"),
      positionen: [],
      differenzen: 0,
      wertdifferenz: 0,
    });
    render(<StocktakingPage />);
    await screen.findByRole("button", { name: "Inventur starten" });
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).toBeNull();
    expect(screen.getAllByText("0 Positionen")).toHaveLength(1);
  });

  test("a stored text that is not JSON counts as no stocktake and stays stored", async () => {
    await threeArticles();
    localStorage.setItem(STOCKTAKE_STORAGE_KEY, "{kaputt");
    render(<StocktakingPage />);
    await screen.findByRole("heading", { name: "Inventur" });
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).toBe("{kaputt");
  });

  test("starting writes the running stocktake and shows the count tables per section", async () => {
    await threeArticles();
    render(<StocktakingPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Inventur starten" }));
    expect(await screen.findByRole("heading", { name: "Inventur läuft" })).toBeTruthy();
    expect(stored()).toEqual({ startedAt: NOW.toISOString(), counts: {} });
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).toBe(`{"startedAt":"${NOW.toISOString()}","counts":{}}`);
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(["Rohre", "Platten"]);
    expect(within(row("R-1")).getByText("R-1 · Halle 1")).toBeTruthy();
    expect(within(row("R-2")).getByText("R-2 · kein Lagerort")).toBeTruthy();
    expect(progress()).toBe("0 / 3 gezählt (0 %)");
    expect((screen.getByRole("button", { name: "Abschließen" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("count view", () => {
  test("every edit is stored as typed; the row status and the progress follow", async () => {
    const [r1, r2, p1] = await threeArticles();
    runStocktake({});
    render(<StocktakingPage />);
    await screen.findByRole("heading", { name: "Inventur läuft" });

    type("R-1", "12,5");
    expect(within(row("R-1")).getByText("+2,5 m")).toBeTruthy();
    expect(progress()).toBe("1 / 3 gezählt (33 %)");
    expect((screen.getByRole("button", { name: "Abschließen" }) as HTMLButtonElement).disabled).toBe(false);

    fireEvent.click(within(row("R-2")).getByRole("button", { name: "Soll übernehmen" }));
    expect(field("R-2").value).toBe("12.5");
    expect(within(row("R-2")).getByText("✓ stimmt")).toBeTruthy();
    expect(progress()).toBe("2 / 3 gezählt (67 %)");

    type("P-1", " ");
    expect(within(row("P-1")).getByText("ungültig")).toBeTruthy();
    expect(stored().counts).toEqual({ [r1]: "12,5", [r2]: "12.5", [p1]: " " });

    type("P-1", "");
    expect(within(row("P-1")).getByRole("button", { name: "Soll übernehmen" })).toBeTruthy();
    expect(progress()).toBe("2 / 3 gezählt (67 %)");

    // The filter lists fewer rows but counts and progress stay as they are.
    fireEvent.change(screen.getByPlaceholderText("Artikel filtern …"), { target: { value: "platte" } });
    expect(screen.queryByLabelText("Gezählt: R-1")).toBeNull();
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(["Platten"]);
    expect(progress()).toBe("2 / 3 gezählt (67 %)");
  });

  test("a refused write is shown, the typed text stays, and the next stored edit clears the warning", async () => {
    const [r1] = await threeArticles();
    runStocktake({ [r1]: "9" });
    render(<StocktakingPage />);
    await screen.findByRole("heading", { name: "Inventur läuft" });
    expect(field("R-1").value).toBe("9");

    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    });
    type("R-1", "11");
    expect(screen.getByRole("alert").textContent).toMatch(/^Die letzte Eingabe konnte nicht gespeichert werden/);
    expect(field("R-1").value).toBe("11");
    expect(within(row("R-1")).getByText("+1 m")).toBeTruthy();
    expect(stored().counts).toEqual({ [r1]: "9" });

    setItem.mockRestore();
    type("R-1", "12");
    expect(screen.queryByRole("alert")).toBeNull();
    expect(stored().counts).toEqual({ [r1]: "12" });
  });

  test("a write the storage drops without an error (full disk in the desktop window) shows the warning too", async () => {
    const [r1] = await threeArticles();
    runStocktake({ [r1]: "9" });
    render(<StocktakingPage />);
    await screen.findByRole("heading", { name: "Inventur läuft" });
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {});
    type("R-1", "11");
    expect(screen.queryByRole("alert")).toBeNull();
    const alert = await screen.findByRole("alert", {}, { timeout: 3000 });
    expect(alert.textContent).toMatch(/^Die letzte Eingabe konnte nicht gespeichert werden/);
    expect(field("R-1").value).toBe("11");
    setItem.mockRestore();
  });

  test("a count another window wrote since is no full disk: no warning", async () => {
    const [r1, r2] = await threeArticles();
    runStocktake({ [r1]: "9" });
    render(<StocktakingPage />);
    await screen.findByRole("heading", { name: "Inventur läuft" });
    type("R-1", "11");
    // The same stocktake counted on in another window, which writes it whole.
    const theirs = JSON.stringify({ startedAt: "2026-12-13T07:00:00.000Z", counts: { [r1]: "9", [r2]: "4" } });
    localStorage.setItem(STOCKTAKE_STORAGE_KEY, theirs);
    window.dispatchEvent(new StorageEvent("storage", { key: STOCKTAKE_STORAGE_KEY, oldValue: null, newValue: theirs, storageArea: localStorage }));
    await new Promise((r) => setTimeout(r, 2000));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  test("declining the abort keeps everything; agreeing drops the stocktake without booking", async () => {
    const [r1] = await threeArticles();
    runStocktake({ [r1]: "3" });
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    render(<StocktakingPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Abbrechen" }));
    expect(confirm).toHaveBeenLastCalledWith("Inventur wirklich abbrechen? Alle gezählten Werte gehen verloren.");
    expect(field("R-1").value).toBe("3");
    expect(stored().counts).toEqual({ [r1]: "3" });

    fireEvent.click(screen.getByRole("button", { name: "Abbrechen" }));
    await screen.findByRole("heading", { name: "Inventur" });
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).toBeNull();
    expect(await getDb().movements.where("typ").equals("inventur").count()).toBe(0);
  });
});

describe("finishing", () => {
  test("only entries without a usable count: the alert, and the stocktake goes on", async () => {
    const [r1, r2] = await threeArticles();
    runStocktake({ [r1]: "abc", [r2]: "-1" });
    const alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    const confirm = vi.spyOn(window, "confirm");
    render(<StocktakingPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Abschließen" }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith("Es wurde noch kein Artikel gezählt."));
    expect(confirm).not.toHaveBeenCalled();
    expect(screen.getByRole("heading", { name: "Inventur läuft" })).toBeTruthy();
  });

  test("declined, nothing changes; agreed, the differences are booked and the history shows the stocktake", async () => {
    const [r1, r2, p1] = await threeArticles();
    runStocktake({ [r1]: "8", [r2]: "12,5", [p1]: "4" });
    const confirm = vi.spyOn(window, "confirm").mockReturnValueOnce(false).mockReturnValueOnce(true);
    render(<StocktakingPage />);
    await screen.findByRole("heading", { name: "Inventur läuft" });
    // Booked after counting: the finish books against the stock as it is then.
    await bookMovement(p1, -1, "entnahme");

    fireEvent.click(screen.getByRole("button", { name: "Abschließen" }));
    await waitFor(() => expect(confirm).toHaveBeenCalledTimes(1));
    expect(confirm).toHaveBeenLastCalledWith(
      "3 Artikel gezählt, 2 Differenz(en), Wertdifferenz -9,80\u00a0€.\n\nInventur abschließen und Bestände korrigieren?",
    );
    expect(screen.getByRole("heading", { name: "Inventur läuft" })).toBeTruthy();
    expect(await getDb().inventuren.count()).toBe(0);

    fireEvent.click(screen.getByRole("button", { name: "Abschließen" }));
    await screen.findByRole("heading", { name: "Inventur" });
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).toBeNull();
    expect((await getDb().articles.toArray()).map((a) => a.menge)).toEqual([8, 12.5, 4]);

    const summary = await screen.findByText("3 Positionen");
    const entry = summary.closest("details") as HTMLElement;
    expect(within(entry).getByText("2 Differenz(en)").className).toContain("text-warn");
    expect(within(entry).getByText("Wertdifferenz -9,80 €").className).toContain("text-bad");
    expect(within(entry).getByText("14.12.2026, " + NOW.toLocaleTimeString("de-DE", { hour: "2-digit", minute: "2-digit" }))).toBeTruthy();
    expect(within(entry).queryByRole("table")).toBeNull();
    (entry as HTMLDetailsElement).open = true;
    fireEvent(entry, new Event("toggle"));
    const rows = await within(entry).findAllByRole("row");
    expect(rows.map((r) => [...r.children].map((c) => c.textContent))).toEqual([
      ["Artikel", "Soll", "Ist", "Differenz"],
      ["R-1 · Rohr", "10 m", "8 m", "-2 m"],
      ["P-1 · Platte", "2 Platte", "4 Platte", "+2 Platte"],
    ]);
  });

  test("a withdrawal landing while the confirm dialog is open: the finish sets the counted stock and records the stock it found", async () => {
    const [r1] = await threeArticles();
    runStocktake({ [r1]: "8" });
    let withdrawal: Promise<number> | undefined;
    const confirm = vi.spyOn(window, "confirm").mockImplementation(() => {
      // Another window books while the question is open.
      withdrawal = bookMovement(r1, -3, "entnahme");
      return true;
    });
    render(<StocktakingPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Abschließen" }));
    await screen.findByRole("button", { name: "Inventur starten" });
    expect(confirm).toHaveBeenLastCalledWith(
      "1 Artikel gezählt, 1 Differenz(en), Wertdifferenz -9,80\u00a0€.\n\nInventur abschließen und Bestände korrigieren?",
    );
    expect(await withdrawal).toBe(7);

    expect((await getDb().articles.get(r1))?.menge).toBe(8);
    const bookings = await getDb().movements.where("articleId").equals(r1).toArray();
    expect(bookings.slice(-2).map((m) => [m.typ, m.delta, m.neuerBestand])).toEqual([["entnahme", -3, 7], ["inventur", 1, 8]]);
    const [record] = await getDb().inventuren.toArray();
    expect(record.positionen.map((p) => [p.soll, p.ist, p.diff, p.wertdiff])).toEqual([[7, 8, 1, 4.9]]);
    expect([record.differenzen, record.wertdifferenz]).toEqual([1, 4.9]);
  });

  test("while a finish runs, neither button can be used, and the stocktake ends only when the finish has", async () => {
    const [r1, r2] = await threeArticles();
    runStocktake({ [r1]: "8", [r2]: "12,5" });
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<StocktakingPage />);
    await screen.findByRole("heading", { name: "Inventur läuft" });
    const release = holdStocktakes();

    fireEvent.click(button("Abschließen"));
    await waitFor(() => expect(button("Abbrechen").disabled).toBe(true));
    expect(button("Abschließen").disabled).toBe(true);
    fireEvent.click(button("Abbrechen"));
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(stored().counts).toEqual({ [r1]: "8", [r2]: "12,5" });

    await release();
    await screen.findByRole("button", { name: "Inventur starten" });
    expect(localStorage.getItem(STOCKTAKE_STORAGE_KEY)).toBeNull();
    expect((await getDb().articles.toArray()).map((a) => a.menge)).toEqual([8, 12.5, 3]);
  });

  // As after a restore whose table ends at the largest id it takes.
  const useUp = (table: "movements" | "inventuren") => async () => {
    await getDb()[table].add({ id: 2 ** 52 } as never);
    await getDb()[table].delete(2 ** 52);
  };
  const kept = " Die gezählten Werte bleiben erhalten.";
  test.each([
    ["the disk is full", () => failWritesWithQuota(getDb()), "Der Speicher ist voll – die Änderung wurde nicht gespeichert."],
    ["the movements' numbers are used up", useUp("movements"), "Es können keine neuen Bewegungen angelegt werden: die Nummern sind aufgebraucht."],
    ["the stocktakes' numbers are used up", useUp("inventuren"), "Es können keine neuen Inventuren angelegt werden: die Nummern sind aufgebraucht."],
    ["the stocks cannot be read", () => failReads(getDb(), () => new DOMException("gone", "NotFoundError")), "Die Änderung wurde nicht gespeichert (NotFoundError)."],
  ])("a finish that fails because %s says why, and the stocktake goes on with every entry", async (_label, fail, cause) => {
    const [r1, r2] = await threeArticles();
    runStocktake({ [r1]: "8", [r2]: "12,5" });
    vi.spyOn(window, "confirm").mockReturnValue(true);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    render(<StocktakingPage />);
    await screen.findByRole("heading", { name: "Inventur läuft" });
    await fail();
    fireEvent.click(button("Abschließen"));
    await waitFor(() => expect(alert).toHaveBeenCalledWith(`Inventur nicht abgeschlossen: ${cause}${kept}`));
    await waitFor(() => expect(button("Abschließen").disabled).toBe(false));
    expect(screen.getByRole("heading", { name: "Inventur läuft" })).toBeTruthy();
    expect(stored().counts).toEqual({ [r1]: "8", [r2]: "12,5" });
    expect(field("R-1").value).toBe("8");
  });

  test("a stocktake where everything matched shows 0 differences in the success colour", async () => {
    const [r1] = await threeArticles();
    runStocktake({ [r1]: "10" });
    vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<StocktakingPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Abschließen" }));
    const entry = (await screen.findByText("1 Positionen")).closest("details") as HTMLDetailsElement;
    expect(within(entry).getByText("0 Differenz(en)").className).toContain("text-ok");
    expect(within(entry).getByText("Wertdifferenz 0,00 €").className).toContain("text-mut");
    entry.open = true;
    fireEvent(entry, new Event("toggle"));
    expect(await within(entry).findByText("Keine Differenzen – alles hat gestimmt. 👍")).toBeTruthy();
    expect(await getDb().movements.where("typ").equals("inventur").count()).toBe(0);
  });
});
