import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, type Movement } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput, failReads } from "@/store/testing";
import { MovementsPage } from "./MovementsPage";

// What the page hands to the web view as downloads: each file's data and name.
function catchDownloads(): { blob: Blob; name: string }[] {
  const saved: { blob: Blob; name: string }[] = [];
  const urls = new Map<string, Blob>();
  URL.createObjectURL = vi.fn((b: Blob) => {
    const url = `blob:kistenwart://localhost/${urls.size}`;
    urls.set(url, b);
    return url;
  });
  URL.revokeObjectURL = vi.fn();
  vi.spyOn(HTMLAnchorElement.prototype, "click").mockImplementation(function (this: HTMLAnchorElement) {
    saved.push({ blob: urls.get(this.getAttribute("href")!)!, name: this.download });
  });
  return saved;
}

const CANCEL = "Buchung stornieren (Gegenbuchung erstellen)";
const at = (minute: number) => new Date(2026, 11, 14, 9, minute);

function movement(p: Partial<Movement>): Omit<Movement, "id"> {
  return { articleId: 1, label: "R-1 · Rohr", einheit: "m", delta: 1, neuerBestand: 1, typ: "zugang", notiz: "", von: "", createdAt: at(0), ...p };
}

const bodyRows = () => within(screen.getAllByRole("rowgroup")[1]).getAllByRole("row");
const footer = () => screen.getByText(/Bewegung\(en\) · es werden die letzten 300 angezeigt$/).textContent;
const movements = () => getDb().movements.toArray();

beforeEach(async () => {
  await resetDbForTests();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function renderJournal() {
  render(<MovementsPage />);
  await screen.findByRole("heading", { name: "Bewegungen" });
}

describe("MovementsPage", () => {
  test("with 301 movements the oldest is not listed and the export holds all 301", async () => {
    await getDb().movements.bulkAdd(
      Array.from({ length: 301 }, (_, i) => movement({ label: `A-${i} · Artikel`, createdAt: new Date(at(0).getTime() + i * 1000) })),
    );
    await renderJournal();
    await waitFor(() => expect(bodyRows()).toHaveLength(300));
    expect(footer()).toBe("300 Bewegung(en) · es werden die letzten 300 angezeigt");
    expect(within(bodyRows()[0]).getByText("A-300 · Artikel")).toBeTruthy();
    expect(screen.queryByText("A-0 · Artikel")).toBeNull();

    const saved = catchDownloads();
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-12-14T23:30:00Z"));
    fireEvent.click(screen.getByRole("button", { name: "CSV exportieren" }));
    await waitFor(() => expect(saved).toHaveLength(1));
    const [{ blob, name }] = saved;
    expect([name, blob.type]).toEqual(["kistenwart-bewegungen-2026-12-14.csv", "text/csv;charset=utf-8"]);
    const text = await blob.text();
    expect(text.split("\r\n")).toHaveLength(302);
    expect(text).toContain(";A-0 · Artikel;");
  }, 20000);

  test("an export from a store that cannot be read says why in an alert and saves no file", async () => {
    await getDb().movements.add(movement({}));
    const saved = catchDownloads();
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    await renderJournal();
    await screen.findByText("R-1 · Rohr");
    await failReads(getDb(), () => new DOMException("The object can not be found here.", "NotFoundError"));
    fireEvent.click(screen.getByRole("button", { name: "CSV exportieren" }));
    await waitFor(() => expect(alert).toHaveBeenCalledWith("CSV-Export fehlgeschlagen: Die Datei konnte nicht erstellt werden (NotFoundError)."));
    expect(saved).toEqual([]);
  });

  test("the rows: time, label, kind, note or dash, person or dash, signed change and new stock with the stored unit", async () => {
    await getDb().movements.bulkAdd([
      movement({ delta: -1.5, neuerBestand: 1234.5, typ: "entnahme", notiz: "Baustelle", von: "Jana", einheit: "kg", createdAt: at(5) }),
      movement({ delta: 2, neuerBestand: 3, createdAt: at(4) }),
    ]);
    await renderJournal();
    const cells = (row: HTMLElement) => within(row).getAllByRole("cell").map((c) => c.textContent);
    await waitFor(() => expect(bodyRows()).toHaveLength(2));
    expect(cells(bodyRows()[0]).slice(0, 7)).toEqual(["14.12.2026, 09:05", "R-1 · Rohr", "Entnahme", "Baustelle", "Jana", "-1,5 kg", "1.234,5 kg"]);
    expect(cells(bodyRows()[1]).slice(0, 7)).toEqual(["14.12.2026, 09:04", "R-1 · Rohr", "Zugang", "–", "–", "+2 m", "3 m"]);
  });

  test.each<[string, string, string, string[]]>([
    ["the kind filter", "entnahme", "", ["Schraube"]],
    ['the kind "import" shows the empty row', "import", "", []],
    ["search in the label, ignoring case and blanks", "alle", "  r-2 ", ["Schraube"]],
    ["search in the note", "alle", "BAUSTELLE", ["Rohr"]],
    ["the booking person is not searched", "alle", "jana", []],
    ["kind and search together", "zugang", "r-", ["Rohr"]],
  ])("%s", async (_label, typ, search, shown) => {
    await getDb().movements.bulkAdd([
      movement({ label: "R-1 · Rohr", notiz: "Baustelle Nord", createdAt: at(2) }),
      movement({ label: "R-2 · Schraube", typ: "entnahme", delta: -1, von: "Jana", createdAt: at(1) }),
    ]);
    await renderJournal();
    await waitFor(() => expect(bodyRows()).toHaveLength(2));
    fireEvent.change(screen.getByRole("combobox", { name: "Typ" }), { target: { value: typ } });
    fireEvent.change(screen.getByPlaceholderText("Artikel oder Notiz suchen …"), { target: { value: search } });
    if (shown.length === 0) {
      expect(bodyRows().map((r) => r.textContent)).toEqual(["Keine Bewegungen gefunden."]);
    } else {
      expect(bodyRows().map((r) => within(r).getAllByRole("cell")[1].textContent)).toEqual(shown.map((n) => expect.stringContaining(n)));
    }
    expect(footer()).toBe(`${shown.length} Bewegung(en) · es werden die letzten 300 angezeigt`);
  });

  test("the type filter offers every kind in order after Alle Typen", async () => {
    await renderJournal();
    const options = within(screen.getByRole("combobox", { name: "Typ" })).getAllByRole("option");
    expect(options.map((o) => [(o as HTMLOptionElement).value, o.textContent])).toEqual([
      ["alle", "Alle Typen"], ["zugang", "Zugang"], ["entnahme", "Entnahme"], ["inventur", "Inventur"],
      ["neu", "Neu angelegt"], ["korrektur", "Korrektur"], ["import", "Import"],
    ]);
  });

  test('no cancel button for "neu" or a zero change; every other kind has one', async () => {
    await getDb().movements.bulkAdd([
      movement({ typ: "neu", notiz: "neu" }),
      movement({ typ: "entnahme", delta: 0, notiz: "null" }),
      movement({ typ: "korrektur", delta: -2, notiz: "korrektur" }),
      movement({ typ: "inventur", delta: 1, notiz: "inventur" }),
    ]);
    await renderJournal();
    await waitFor(() => expect(bodyRows()).toHaveLength(4));
    const withButton = bodyRows().filter((r) => within(r).queryByRole("button", { name: CANCEL })).map((r) => within(r).getAllByRole("cell")[3].textContent);
    expect(withButton.sort()).toEqual(["inventur", "korrektur"]);
  });

  test("cancelling a receipt of 10 with 4 left books -4 after the confirm; twice books twice", async () => {
    const id = await createArticle(articleInput({ artikelnummer: "R-1", name: "Rohr", einheit: "m", menge: 0 }));
    await bookMovement(id, 10, "zugang");
    await bookMovement(id, -6, "entnahme");
    const receipt = (await movements())[0];
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    await renderJournal();
    const receiptRow = () => bodyRows().find((r) => r.textContent!.includes("+10 m"))!;
    await waitFor(() => expect(receiptRow()).toBeTruthy());

    fireEvent.click(within(receiptRow()).getByRole("button", { name: CANCEL }));
    await waitFor(() => expect(bodyRows()).toHaveLength(3));
    expect(confirm).toHaveBeenCalledWith("Buchung stornieren?\nR-1 · Rohr: +10 m\n\nEs wird eine Gegenbuchung (Korrektur) erstellt.");
    const note = `Storno der Buchung vom ${receipt.createdAt.getDate().toString().padStart(2, "0")}.`;
    expect((await movements())[2]).toMatchObject({ typ: "korrektur", delta: -4, neuerBestand: 0, notiz: expect.stringContaining(note) });

    fireEvent.click(within(receiptRow()).getByRole("button", { name: CANCEL }));
    await waitFor(() => expect(bodyRows()).toHaveLength(4));
    expect((await movements())[3]).toMatchObject({ typ: "korrektur", delta: 0, neuerBestand: 0 });
  });

  test("cancelling a withdrawal of 6 books +6 with the withdrawal's time in the note", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 11, 14, 8, 7));
    const id = await createArticle(articleInput({ artikelnummer: "R-1", name: "Rohr", einheit: "m", menge: 10 }));
    await bookMovement(id, -6, "entnahme");
    vi.useRealTimers();
    vi.spyOn(window, "confirm").mockReturnValue(true);
    await renderJournal();
    await waitFor(() => expect(bodyRows()).toHaveLength(2));
    fireEvent.click(within(bodyRows()[0]).getByRole("button", { name: CANCEL }));
    await waitFor(() => expect(bodyRows()).toHaveLength(3));
    expect((await movements())[2]).toMatchObject({ typ: "korrektur", delta: 6, neuerBestand: 10, notiz: "Storno der Buchung vom 14.12.2026, 08:07" });
  });

  test.each<[string, boolean, boolean]>([
    ["a deleted article gives the refusal alert and books nothing", true, true],
    ["declining the confirm dialog books nothing", false, false],
  ])("%s", async (_label, deleted, alerted) => {
    const id = await createArticle(articleInput({ menge: 0 }));
    await bookMovement(id, 5, "zugang");
    if (deleted) await getDb().articles.delete(id);
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(false);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => undefined);
    await renderJournal();
    await waitFor(() => expect(bodyRows()).toHaveLength(1));
    fireEvent.click(within(bodyRows()[0]).getByRole("button", { name: CANCEL }));
    await waitFor(() => expect(alert.mock.calls.length + confirm.mock.calls.length).toBe(1));
    expect(alert.mock.calls).toEqual(alerted ? [["Der Artikel existiert nicht mehr – Storno nicht möglich."]] : []);
    expect(confirm).toHaveBeenCalledTimes(alerted ? 0 : 1);
    expect(await movements()).toHaveLength(1);
  });

  // Another window's booking whose report never arrived here: straight into the database.
  async function unheardAdd(m: Omit<Movement, "id">) {
    const raw = await new Promise<IDBDatabase>((res, rej) => {
      const r = indexedDB.open("kistenwart");
      r.onsuccess = () => res(r.result);
      r.onerror = () => rej(r.error);
    });
    await new Promise<void>((res, rej) => {
      const tx = raw.transaction("movements", "readwrite");
      tx.objectStore("movements").add(m);
      tx.oncomplete = () => res();
      tx.onerror = () => rej(tx.error);
    });
    raw.close();
  }

  test.each([
    { when: "the window shows again", event: () => document.dispatchEvent(new Event("visibilitychange")) },
    { when: "the page resumes", event: () => document.dispatchEvent(new Event("resume")) },
    { when: "the window, visible all along, gains the focus", event: () => window.dispatchEvent(new Event("focus")) },
  ])("a booking another window made unheard shows once $when", async ({ event }) => {
    await getDb().movements.add(movement({ label: "R-1 · Rohr" }));
    await renderJournal();
    await waitFor(() => expect(bodyRows()).toHaveLength(1));
    await unheardAdd(movement({ label: "R-2 · von nebenan", createdAt: at(5) }));
    await new Promise((r) => setTimeout(r, 30));
    expect(bodyRows()).toHaveLength(1);
    act(event);
    await waitFor(() => expect(bodyRows()).toHaveLength(2));
    expect(within(bodyRows()[0]).getByText("R-2 · von nebenan")).toBeTruthy();
    expect(footer()).toBe("2 Bewegung(en) · es werden die letzten 300 angezeigt");
  });
});
