import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, deleteArticle, ensureSection, updateArticle } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput, failWritesWithQuota } from "@/store/testing";

let search = "";
vi.mock("next/navigation", () => ({ useSearchParams: () => new URLSearchParams(search) }));
const { ArticlesPage } = await import("./ArticlesPage");
const { listArticles, parseArticlesQuery } = await import("./articleFilters");

const countLine = () => screen.getByText(/ von \d+ Artikeln · Tipp:/).textContent!;
const rowNumbers = () => [...document.querySelectorAll("tr[data-row]")].map((r) => r.querySelector("td")!.textContent);
const searchField = () => screen.getByPlaceholderText("Suchen oder Barcode scannen, Enter bucht …");

async function seed() {
  const rohre = await ensureSection("Rohre");
  const platten = await ensureSection("Platten");
  const r = await createArticle(articleInput({ artikelnummer: "R-1001", name: "Rohr", sectionId: rohre, menge: 2, mindestbestand: 5 }));
  await createArticle(articleInput({ artikelnummer: "R-1002", name: "Rohr dick", sectionId: rohre, menge: 9, mindestbestand: 5 }));
  await createArticle(articleInput({ artikelnummer: "P-1", name: "Platte", sectionId: platten, menge: 1, mindestbestand: 3, notiz: "für Rohre" }));
  await bookMovement(r, -1, "entnahme");
  return { rohre, platten, r };
}

beforeEach(async () => {
  search = "";
  await resetDbForTests();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("ArticlesPage", () => {
  test("with a search and the critical filter on, each write reads only its article and the list shows what the database holds", async () => {
    const { rohre } = await seed();
    search = "?q=roh&kritisch=1";
    const table = getDb().articles;
    const whole = vi.spyOn(table, "toArray");
    render(<ArticlesPage />);
    await waitFor(() => expect(countLine()).toMatch(/^2 von 3 Artikeln/));
    const get = vi.spyOn(IDBObjectStore.prototype, "get");
    const articleGets = () =>
      get.mock.contexts.flatMap((store, i) => ((store as IDBObjectStore).name === "articles" && (store as IDBObjectStore).transaction.mode === "readonly" ? [get.mock.calls[i][0]] : []));
    const dick = (await table.where("artikelnummer").equals("R-1002").first())!.id;
    const plate = (await table.where("artikelnummer").equals("P-1").first())!.id;
    const shown = async () => {
      const all = await table.toArray();
      const listed = listArticles(all, parseArticlesQuery(new URLSearchParams(search)), "nummer");
      await waitFor(() => {
        expect(rowNumbers()).toEqual(listed.map((a) => a.artikelnummer));
        expect(countLine()).toMatch(new RegExp(`^${listed.length} von ${all.length} Artikeln`));
      });
    };
    const steps: Array<[string, () => Promise<unknown>, () => number]> = [
      ["a booking that makes an article critical", () => bookMovement(dick, -5, "entnahme"), () => dick],
      ["a note that no longer matches", () => updateArticle(plate, { ...articleInput({ artikelnummer: "P-1", name: "Platte", sectionId: rohre, mindestbestand: 3 }), notiz: "" }), () => plate],
      ["a new article", async () => (added = await createArticle(articleInput({ artikelnummer: "A-0", name: "Rohrbogen", sectionId: rohre, menge: 0, mindestbestand: 1 }))), () => added],
      ["a deletion", () => deleteArticle(dick), () => dick],
    ];
    let added = 0;
    for (const [label, write, key] of steps) {
      get.mockClear();
      await write();
      await waitFor(() => expect(articleGets(), label).toEqual([key()]));
      await shown();
    }
    // The page itself read the table once; the other reads are the check's.
    expect(whole.mock.calls.length).toBe(1 + steps.length);
  });

  test("an empty database shows the first-article hint and 0 von 0", async () => {
    render(<ArticlesPage />);
    expect(await screen.findByText("Noch keine Artikel – leg den ersten an!")).toBeTruthy();
    expect(countLine()).toMatch(/^0 von 0 Artikeln/);
  });

  test("the address's q and kritisch=0 set the initial filters", async () => {
    await seed();
    search = "?q=rohr&kritisch=0";
    render(<ArticlesPage />);
    await waitFor(() => expect(countLine()).toMatch(/^2 von 3 Artikeln/));
    expect(rowNumbers()).toEqual(["P-1", "R-1001"]);
    expect((searchField() as HTMLInputElement).value).toBe("rohr");
    expect(screen.getByRole("button", { name: /Nur kritische/ }).getAttribute("aria-pressed")).toBe("true");
  });

  test("a section from the address that does not exist lists nothing and marks no chip; Alle clears it", async () => {
    await seed();
    search = "?s=99";
    render(<ArticlesPage />);
    expect(await screen.findByText("Keine Treffer für diese Suche/Filter.")).toBeTruthy();
    expect(screen.queryAllByRole("button", { pressed: true })).toHaveLength(0);
    fireEvent.click(screen.getByRole("button", { name: "Alle" }));
    await waitFor(() => expect(countLine()).toMatch(/^3 von 3/));
  });

  test("Enter with a lower-case number opens the withdrawal although a section filter hides the article", async () => {
    await seed();
    render(<ArticlesPage />);
    fireEvent.click(await screen.findByRole("button", { name: "Platten" }));
    fireEvent.change(searchField(), { target: { value: "r-1001" } });
    fireEvent.keyDown(searchField(), { key: "Enter" });
    const dlg = await screen.findByRole("dialog");
    expect(within(dlg).getByRole("heading").textContent).toBe("Buchung: Rohr");
    expect(within(dlg).getByRole("button", { name: "\u2212 Entnahme" }).getAttribute("aria-pressed")).toBe("true");
    expect((searchField() as HTMLInputElement).value).toBe("r-1001");
  });

  test("deleting asks with name and number and keeps the article's movements", async () => {
    const { r } = await seed();
    const confirm = vi.spyOn(window, "confirm").mockReturnValue(true);
    render(<ArticlesPage />);
    await screen.findByText("R-1001");
    const row = screen.getByText("R-1001").closest("tr")!;
    fireEvent.click(within(row).getByRole("button", { name: "Löschen" }));
    expect(confirm).toHaveBeenCalledWith('Artikel "Rohr" (R-1001) wirklich löschen?');
    await waitFor(() => expect(rowNumbers()).not.toContain("R-1001"));
    expect(await getDb().movements.where("articleId").equals(r).count()).toBe(2);
  });

  test("a deletion that fails on a full disk says so in German and keeps the article", async () => {
    await seed();
    vi.spyOn(window, "confirm").mockReturnValue(true);
    const alert = vi.spyOn(window, "alert").mockImplementation(() => {});
    render(<ArticlesPage />);
    await screen.findByText("R-1001");
    await failWritesWithQuota(getDb());
    fireEvent.click(within(screen.getByText("R-1001").closest("tr")!).getByRole("button", { name: "Löschen" }));
    await waitFor(() =>
      expect(alert).toHaveBeenCalledWith("Löschen fehlgeschlagen: Der Speicher ist voll – die Änderung wurde nicht gespeichert."),
    );
    expect(await getDb().articles.where("artikelnummer").equals("R-1001").count()).toBe(1);
  });

  test("sorting by stock value puts articles without a price after priced ones", async () => {
    const s = await ensureSection("Rohre");
    await createArticle(articleInput({ artikelnummer: "A", sectionId: s, menge: 10, ekPreis: null }));
    await createArticle(articleInput({ artikelnummer: "B", sectionId: s, menge: 1, ekPreis: 2 }));
    render(<ArticlesPage />);
    fireEvent.change(await screen.findByRole("combobox", { name: "Sortierung" }), { target: { value: "wert" } });
    await waitFor(() => expect(rowNumbers()).toEqual(["B", "A"]));
  });

  // How a dialog opened from the list ends; afterwards a hand-held scanner must
  // type into the search field again, over the last code.
  const closeButton = (dlg: HTMLElement) => fireEvent.click(within(dlg).getByRole("button", { name: "Schließen" }));
  test.each([
    {
      case: "a withdrawal booked from Enter",
      open: () => fireEvent.keyDown(searchField(), { key: "Enter" }),
      end: (dlg: HTMLElement) => fireEvent.click(within(dlg).getByRole("button", { name: "Buchen" })),
    },
    { case: "a withdrawal closed unbooked", open: () => fireEvent.keyDown(searchField(), { key: "Enter" }), end: closeButton },
    {
      case: "the article form cancelled",
      open: () => fireEvent.click(screen.getByRole("button", { name: /Neuer Artikel/ })),
      end: (dlg: HTMLElement) => fireEvent.click(within(dlg).getByRole("button", { name: "Abbrechen" })),
    },
    { case: "the detail view closed", open: () => fireEvent.click(screen.getByText("R-1002")), end: closeButton },
    {
      case: "the detail view handing over to a booking",
      open: () => fireEvent.click(screen.getByText("R-1002")),
      end: async (dlg: HTMLElement) => {
        fireEvent.click(within(dlg).getByRole("button", { name: /Zugang/ }));
        const booking = await screen.findByRole("heading", { name: "Buchung: Rohr dick" });
        // Still inside a dialog: the search field must not take focus yet.
        await new Promise((r) => setTimeout(r, 20));
        expect(document.activeElement).not.toBe(searchField());
        closeButton(booking.closest("[role=dialog]") as HTMLElement);
      },
    },
  ])("after $case, focus is back in the search field with its whole text selected", async ({ open, end }) => {
    await seed();
    render(<ArticlesPage />);
    await screen.findByText("R-1002");
    fireEvent.change(searchField(), { target: { value: "R-1002" } });
    open();
    const dlg = await screen.findByRole("dialog");
    (document.activeElement as HTMLElement | null)?.blur();
    await end(dlg);
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    const field = searchField() as HTMLInputElement;
    await waitFor(() => expect(document.activeElement).toBe(field));
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual(["R-1002", 0, 6]);
  });

  // Keys as a keyboard sends them: into the focused field, over its selection; with no field focused they are lost.
  function typeKeys(text: string) {
    for (const ch of text) {
      const el = document.activeElement;
      if (!(el instanceof HTMLInputElement)) continue;
      const start = el.selectionStart ?? el.value.length;
      const value = el.value.slice(0, start) + ch + el.value.slice(el.selectionEnd ?? start);
      fireEvent.input(el, { target: { value } });
      el.setSelectionRange(start + 1, start + 1);
    }
  }

  // On a busy machine the keys of the next scan can come before the closing event is over.
  test.each([
    {
      case: "a code typed partly before the closing event is over stays whole",
      close: (dlg: HTMLElement) => fireEvent.click(within(dlg).getByRole("button", { name: "Schließen" })),
      before: () => typeKeys("P-"),
      after: () => typeKeys("1"),
      shown: ["P-1", 3, 3],
    },
    {
      case: "a press on the backdrop that takes the focus away gives it back, the last code selected",
      close: (dlg: HTMLElement) => fireEvent.mouseDown(dlg.parentElement!),
      // The press's own focus change, after its handlers.
      before: () => (document.activeElement as HTMLElement | null)?.blur(),
      after: () => {},
      shown: ["R-1002", 0, 6],
    },
  ])("$case", async ({ close, before, after, shown }) => {
    await seed();
    render(<ArticlesPage />);
    await screen.findByText("R-1002");
    fireEvent.change(searchField(), { target: { value: "R-1002" } });
    fireEvent.keyDown(searchField(), { key: "Enter" });
    const dlg = await screen.findByRole("dialog");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    close(dlg);
    expect(screen.queryByRole("dialog")).toBeNull();
    // The render that closed the dialog is over; the next key can come.
    await act(async () => {});
    before();
    act(() => vi.runOnlyPendingTimers());
    after();
    const field = searchField() as HTMLInputElement;
    expect(document.activeElement).toBe(field);
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual(shown);
  });
});
