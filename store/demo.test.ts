import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createArticle, ensureSection, isCritical } from "./booking";
import { getDb, resetDbForTests } from "./db";
import { seedDemoData } from "./demo";
import { findArticleByNumber } from "./queries";
import { articleInput } from "./testing";

beforeEach(async () => {
  await resetDbForTests();
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date("2026-12-15T09:00:00Z"));
});
afterEach(() => vi.useRealTimers());

async function stocks(): Promise<Record<string, number>> {
  return Object.fromEntries((await getDb().articles.toArray()).map((a) => [a.artikelnummer, a.menge]));
}

// Selling price and supplier as they must come out of the pricing and supplier rules.
const PRICED: [string, number, string][] = [
  ["R-1001", 6.62, "Kunststoff-Nord GmbH"],
  ["R-1002", 13.23, "Kunststoff-Nord GmbH"],
  ["R-1003", 4.86, "Kunststoff-Nord GmbH"],
  ["R-1004", 8.37, "Kunststoff-Nord GmbH"],
  ["P-2001", 91.8, "Kunststoff-Nord GmbH"],
  ["P-2002", 72.9, "Kunststoff-Nord GmbH"],
  ["P-2003", 64.13, "Kunststoff-Nord GmbH"],
  ["P-2004", 255.15, "Kunststoff-Nord GmbH"],
  ["E-3001", 28.35, "Stahlhandel Quarnholt"],
  ["E-3002", 43.2, "Stahlhandel Quarnholt"],
  ["E-3003", 19.58, "Stahlhandel Quarnholt"],
  ["K-4001", 17.42, "Vessler"],
  ["K-4002", 9.99, "Vessler"],
  ["K-4003", 7.97, "Vessler"],
];

describe("seedDemoData on an empty database", () => {
  test("one run: sections, articles, movements, stocks, critical articles and stock value", async () => {
    await seedDemoData();
    const db = getDb();

    expect((await db.sections.toArray()).map((s) => [s.name, s.farbe])).toEqual([
      ["Rohre", "#fbbf24"],
      ["Platten", "#38bdf8"],
      ["Eisen & Stahl", "#a78bfa"],
      ["Schrauben & Kleinteile", "#34d399"],
    ]);

    const articles = await db.articles.toArray();
    expect(articles.map((a) => [a.artikelnummer, a.vkPreis, a.lieferant])).toEqual(PRICED);
    for (const a of articles) expect(a).toMatchObject({ gewicht: null, masse: "", bild: null });
    const sectionOf = Object.fromEntries((await db.sections.toArray()).map((s) => [s.id, s.name]));
    expect(articles.filter((a) => sectionOf[a.sectionId] === "Rohre").map((a) => a.artikelnummer)).toEqual(["R-1001", "R-1002", "R-1003", "R-1004"]);
    expect(new Set(articles.map((a) => sectionOf[a.sectionId])).size).toBe(4);

    const movements = await db.movements.toArray();
    expect(movements).toHaveLength(18);
    expect(movements.slice(0, 14).every((m) => m.typ === "neu" && m.notiz === "Artikel angelegt")).toBe(true);
    expect(movements.slice(14).map((m) => [m.label.split(" · ")[0], m.delta, m.typ, m.notiz])).toEqual([
      ["R-1001", -6, "entnahme", "Auftrag 26-118"],
      ["P-2001", -2, "entnahme", "Auftrag 26-121"],
      ["R-1003", 20, "zugang", "Lieferung Kunststoff-Nord"],
      ["K-4001", -1, "entnahme", "Werkstatt"],
    ]);

    expect(await stocks()).toMatchObject({ "R-1001": 36, "P-2001": 12, "R-1003": 80, "K-4001": 17, "R-1002": 12 });
    expect(articles.filter(isCritical).map((a) => a.artikelnummer)).toEqual(["R-1002", "P-2002", "E-3003", "K-4003"]);
    const stockValue = articles.reduce((sum, a) => sum + a.menge * (a.ekPreis ?? 0), 0);
    expect(stockValue).toBeCloseTo(4111, 9);
    expect((await findArticleByNumber("P-2004"))?.notiz).toBe("Teuer \u2013 nur auf Bestellung");
  });

  test("a second run creates nothing and books the four bookings again", async () => {
    await seedDemoData();
    await seedDemoData();
    const db = getDb();
    expect(await db.sections.count()).toBe(4);
    expect(await db.articles.count()).toBe(14);
    expect(await db.movements.count()).toBe(22);
    expect(await stocks()).toMatchObject({ "R-1001": 30, "P-2001": 10, "R-1003": 100, "K-4001": 16 });
  });

  test("a second call while a run is under way joins it", async () => {
    const first = seedDemoData();
    const second = seedDemoData();
    expect(second).toBe(first);
    await Promise.all([first, second]);
    const db = getDb();
    expect([await db.sections.count(), await db.articles.count(), await db.movements.count()]).toEqual([4, 14, 18]);
    // Once finished, a new call runs again.
    await seedDemoData();
    expect(await db.movements.count()).toBe(22);
  });
});

describe("seedDemoData that fails on the way", () => {
  test.each<[string, "sections" | "articles" | "movements", number]>([
    ["the third section", "sections", 3],
    ["the tenth article", "articles", 10],
    ["the tenth start stock movement", "movements", 10],
    ["the last booking", "movements", 18],
  ])("a failure at %s leaves no record of the run", async (_label, table, nth) => {
    const db = getDb();
    const add = db[table].add.bind(db[table]) as (...args: unknown[]) => Promise<number>;
    let calls = 0;
    vi.spyOn(db[table], "add").mockImplementation(((...args: unknown[]) => {
      if (++calls === nth) return Promise.reject(new Error("Speicher voll"));
      return add(...args);
    }) as never);
    await expect(seedDemoData()).rejects.toThrow("Speicher voll");
    expect([await db.sections.count(), await db.articles.count(), await db.movements.count()]).toEqual([0, 0, 0]);
    vi.restoreAllMocks();
    await seedDemoData();
    expect([await db.sections.count(), await db.articles.count(), await db.movements.count()]).toEqual([4, 14, 18]);
  });
});

describe("seedDemoData beside the user's own data", () => {
  test("an existing R-1001 is kept, not overwritten, and takes booking 1 (never below 0)", async () => {
    const own = await createArticle(articleInput({ artikelnummer: "R-1001", name: "Eigenes Rohr", menge: 4, sectionId: 99 }));
    await seedDemoData();
    const db = getDb();
    expect(await db.articles.count()).toBe(14);
    expect(await db.articles.get(own)).toMatchObject({ name: "Eigenes Rohr", menge: 0, sectionId: 99 });
    const booking = (await db.movements.where("articleId").equals(own).toArray()).at(-1);
    expect(booking).toMatchObject({ delta: -4, neuerBestand: 0, notiz: "Auftrag 26-118" });
  });

  test("a section 'rohre' takes the pipes and keeps its name", async () => {
    const rohre = await ensureSection("rohre");
    await seedDemoData();
    const sections = await getDb().sections.toArray();
    expect(sections.map((s) => [s.name, s.farbe])).toEqual([
      ["rohre", "#fbbf24"],
      ["Platten", "#38bdf8"],
      ["Eisen & Stahl", "#a78bfa"],
      ["Schrauben & Kleinteile", "#34d399"],
    ]);
    expect((await findArticleByNumber("R-1001"))?.sectionId).toBe(rohre);
  });

  test("a user's r-1001 in lower case does not stop the demo R-1001, which takes booking 1", async () => {
    const own = await createArticle(articleInput({ artikelnummer: "r-1001", menge: 4 }));
    await seedDemoData();
    expect(await getDb().articles.count()).toBe(15);
    expect((await getDb().articles.get(own))?.menge).toBe(4);
    expect((await findArticleByNumber("R-1001"))?.menge).toBe(36);
  });

  test("deleted demo articles come back with their start stock", async () => {
    await seedDemoData();
    const db = getDb();
    await db.articles.delete((await findArticleByNumber("R-1004"))!.id);
    await seedDemoData();
    expect(await db.articles.count()).toBe(14);
    expect((await findArticleByNumber("R-1004"))?.menge).toBe(28);
  });
});
