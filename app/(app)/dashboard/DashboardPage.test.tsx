import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, countMovementsAfter, createArticle, ensureSection, movementsNewestFirst, type Movement } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput, articleRecord } from "@/store/testing";
import { replaceDataTables } from "@/store/transfer";

const push = vi.fn();
const printReorderList = vi.fn();
vi.mock("next/navigation", () => ({ useRouter: () => ({ push }) }));
vi.mock("@/shared/print/reorderList", () => ({ printReorderList: (...args: unknown[]) => printReorderList(...args) }));
const { DashboardPage } = await import("./DashboardPage");

const NOW = new Date(2026, 11, 15, 9, 30);

function movement(p: Partial<Movement>): Omit<Movement, "id"> {
  return { articleId: 1, label: "R-1 · Rohr", einheit: "m", delta: 1, neuerBestand: 1, typ: "zugang", notiz: "", von: "", createdAt: NOW, ...p };
}
const card = (heading: string) => screen.getByRole("heading", { name: heading }).closest(".card") as HTMLElement;
const statFigure = (label: string) => screen.getByText(label).parentElement!.nextElementSibling!.textContent;
const latestRows = () => within(card("Letzte Bewegungen")).queryAllByRole("listitem").map((li) => li.textContent);

// Another window's write whose report never arrived here: straight into the database.
async function unheardPut(table: string, record: object) {
  const raw = await new Promise<IDBDatabase>((res, rej) => {
    const r = indexedDB.open("kistenwart");
    r.onsuccess = () => res(r.result);
    r.onerror = () => rej(r.error);
  });
  await new Promise<void>((res, rej) => {
    const tx = raw.transaction(table, "readwrite");
    tx.objectStore(table).put(record);
    tx.oncomplete = () => res();
    tx.onerror = () => rej(tx.error);
  });
  raw.close();
}

beforeEach(async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  push.mockReset();
  printReorderList.mockReset();
  await resetDbForTests();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("DashboardPage", () => {
  test("without sections and articles the welcome card shows, even when movements remain", async () => {
    await getDb().movements.add(movement({}));
    render(<DashboardPage />);
    expect(await screen.findByRole("heading", { name: "Willkommen bei Kistenbote!" })).toBeTruthy();
    expect(screen.getByRole("link", { name: "Eigene Artikel anlegen" }).getAttribute("href")).toBe("/artikel");
    expect(screen.queryByText("Dashboard")).toBeNull();
  });

  test("a section without articles: 0 articles, zero stock value, chip with count 0", async () => {
    const s = await ensureSection("Rohre");
    render(<DashboardPage />);
    await screen.findByRole("heading", { name: "Dashboard" });
    expect(statFigure("Artikel")).toBe("0");
    expect(screen.getByText("in 1 Sektionen")).toBeTruthy();
    expect(statFigure("Lagerwert")).toBe("0,00\u00a0€");
    expect(screen.getByText("Kein Artikel unter Mindestbestand. 👍")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Bestellliste drucken" })).toBeNull();
    const chip = within(card("Sektionen")).getByRole("link");
    expect(chip.getAttribute("href")).toBe(`/artikel?s=${s}`);
    expect(chip.textContent).toBe("Rohre(0)");
  });

  test("seven critical articles: six listed, all seven printed with the section names", async () => {
    const s = await ensureSection("Rohre");
    for (let i = 1; i <= 7; i++) {
      await createArticle(articleInput({ artikelnummer: `R-${i}`, name: `Rohr ${i}`, sectionId: s, menge: 0, mindestbestand: i, lagerort: i === 1 ? "" : "A1" }));
    }
    await createArticle(articleInput({ artikelnummer: "X", name: "Ohne Minimum", sectionId: s, menge: -5 }));
    render(<DashboardPage />);
    await screen.findByRole("heading", { name: "Dashboard" });
    const critical = card("Kritischer Bestand");
    expect(within(critical).getAllByRole("listitem")).toHaveLength(6);
    expect(within(critical).getByText("R-1 · kein Lagerort")).toBeTruthy();
    expect(within(critical).getByText("0 / min. 1 Stück")).toBeTruthy();
    expect(statFigure("Unter Mindestbestand")).toBe("7");
    fireEvent.click(screen.getByRole("button", { name: "Bestellliste drucken" }));
    const [articles, names] = printReorderList.mock.calls[0] as [Array<{ artikelnummer: string }>, Map<number, string>];
    expect(articles.map((a) => a.artikelnummer)).toEqual(["R-1", "R-2", "R-3", "R-4", "R-5", "R-6", "R-7"]);
    expect([...names]).toEqual([[s, "Rohre"]]);
  });

  test("today's movements start after local midnight; the latest list shows signs and arrows", async () => {
    await ensureSection("Rohre");
    const midnight = new Date(2026, 11, 15);
    await getDb().movements.bulkAdd([
      movement({ createdAt: midnight, delta: -2, label: "R-1 · um Mitternacht" }),
      movement({ createdAt: new Date(midnight.getTime() + 1), delta: 0, label: "R-1 · danach" }),
      movement({ createdAt: new Date(2026, 11, 14, 23, 59), delta: 1.5 }),
    ]);
    render(<DashboardPage />);
    await screen.findByRole("heading", { name: "Dashboard" });
    await waitFor(() => expect(statFigure("Bewegungen heute")).toBe("1"));
    const latest = within(card("Letzte Bewegungen")).getAllByRole("listitem");
    expect(latest.map((li) => li.textContent)).toEqual([
      expect.stringMatching(/^R-1 · danach.*\+0 m$/),
      expect.stringMatching(/^R-1 · um Mitternacht.*-2 m$/),
      expect.stringMatching(/\+1,5 m$/),
    ]);
  });

  test("the quick search navigates with the untrimmed text percent-encoded", async () => {
    await ensureSection("Rohre");
    render(<DashboardPage />);
    const input = await screen.findByPlaceholderText("Artikel schnell suchen …");
    fireEvent.change(input, { target: { value: " Rohr DN" } });
    fireEvent.submit(input.closest("form")!);
    expect(push).toHaveBeenCalledWith("/artikel?q=%20Rohr%20DN");
  });

  test("a restore that keeps a movement's id but changes it shows the new row", async () => {
    const s = await ensureSection("Rohre");
    await getDb().movements.add(movement({ label: "R-1 · Rohr", delta: 2 }));
    render(<DashboardPage />);
    await waitFor(() => expect(latestRows()).toEqual([expect.stringMatching(/^R-1 · Rohr.*\+2 m$/)]));
    await replaceDataTables({
      sections: [{ id: s, name: "Rohre", farbe: "#fbbf24", createdAt: NOW }],
      articles: [articleRecord({ id: 1, sectionId: s })],
      movements: [{ ...movement({ label: "R-1 · Rohr verkauft", delta: -3 }), id: 1 }],
      inventuren: [],
    });
    await waitFor(() => expect(latestRows()).toEqual([expect.stringMatching(/^R-1 · Rohr verkauft.*-3 m$/)]));
  });

  test("left open over midnight with no write, the page shows the new day's date and counts it", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    vi.setSystemTime(new Date(2026, 11, 15, 23, 59, 30));
    await ensureSection("Rohre");
    await getDb().movements.bulkAdd([movement({ createdAt: new Date(2026, 11, 15, 8) }), movement({ createdAt: new Date(2026, 11, 15, 9) })]);
    render(<DashboardPage />);
    await vi.waitFor(() => expect(statFigure("Bewegungen heute")).toBe("2"));
    expect(screen.getByText("Dienstag, 15. Dezember 2026")).toBeTruthy();
    act(() => vi.advanceTimersByTime(31_000));
    await vi.waitFor(() => expect(screen.getByText("Mittwoch, 16. Dezember 2026")).toBeTruthy());
    await vi.waitFor(() => expect(statFigure("Bewegungen heute")).toBe("0"));
  });

  test("a write another window made unheard shows once the window is visible again", async () => {
    const s = await ensureSection("Rohre");
    const id = await createArticle(articleInput({ artikelnummer: "R-1", name: "Rohr", sectionId: s, menge: 0 }));
    render(<DashboardPage />);
    await waitFor(() => expect(statFigure("Artikel")).toBe("1"));
    await unheardPut("articles", { ...articleRecord({ id: id + 1, artikelnummer: "R-2", sectionId: s }) });
    await unheardPut("movements", { ...movement({ label: "R-2 · von nebenan", delta: 4 }), id: 99 });
    await new Promise((r) => setTimeout(r, 30));
    expect(statFigure("Artikel")).toBe("1");
    document.dispatchEvent(new Event("visibilitychange"));
    await waitFor(() => expect(statFigure("Artikel")).toBe("2"));
    await waitFor(() => expect(latestRows()[0]).toMatch(/^R-2 · von nebenan.*\+4 m$/));
    await waitFor(() => expect(statFigure("Bewegungen heute")).toBe("1"));
  });

  test("after bookings the page shows what a fresh read of the database gives", async () => {
    const s = await ensureSection("Rohre");
    const ids: number[] = [];
    for (const n of ["R-1", "R-2", "R-3"]) ids.push(await createArticle(articleInput({ artikelnummer: n, sectionId: s, menge: 5, ekPreis: 2, mindestbestand: 4 })));
    const whole = vi.spyOn(getDb().articles, "toArray");
    render(<DashboardPage />);
    await waitFor(() => expect(statFigure("Artikel")).toBe("3"));
    const get = vi.spyOn(IDBObjectStore.prototype, "get");
    for (let i = 0; i < 10; i++) await bookMovement(ids[i % 3], i % 2 ? -1 : 1, i % 2 ? "entnahme" : "zugang");
    // The page read the table once; after that each booking's article is read by its key alone.
    await waitFor(() => {
      const read = get.mock.contexts.flatMap((store, i) =>
        (store as IDBObjectStore).name === "articles" && (store as IDBObjectStore).transaction.mode === "readonly" ? [get.mock.calls[i][0]] : [],
      );
      expect(new Set(read)).toEqual(new Set(ids));
    });
    expect(whole).toHaveBeenCalledTimes(1);
    const articles = await getDb().articles.toArray();
    const newest = await movementsNewestFirst(8);
    const today = await countMovementsAfter(new Date(2026, 11, 15));
    await waitFor(() => {
      expect(latestRows()).toEqual(newest.map((m) => `${m.label}15.12.2026, 09:30${m.delta > 0 ? "+" : ""}${m.delta} Stück`));
      expect(statFigure("Bewegungen heute")).toBe(String(today));
      expect(statFigure("Lagerwert")).toBe(`${articles.reduce((sum, a) => sum + a.menge * 2, 0).toFixed(2).replace(".", ",")}\u00a0€`);
      expect(statFigure("Unter Mindestbestand")).toBe(String(articles.filter((a) => a.menge <= 4).length));
    });
  });
});
