import { describe, expect, test } from "vitest";
import { RecordList } from "@/store/liveList";
import { seededInts } from "@/store/testing";
import {
  articleCountBySection,
  criticalArticles,
  criticalDetail,
  followFigures,
  quickSearchHref,
  startOfDay,
  totalStockValue,
} from "./dashboardFigures";

describe("dashboard figures", () => {
  test("critical: equal to the minimum counts, no minimum never does", () => {
    const xs = [
      { id: 1, menge: 5, mindestbestand: 5 },
      { id: 2, menge: -100, mindestbestand: null },
      { id: 3, menge: 6, mindestbestand: 5 },
      { id: 4, menge: 0, mindestbestand: 0 },
    ];
    expect(criticalArticles(xs).map((a) => a.id)).toEqual([1, 4]);
  });

  test("stock value: no price adds nothing, fractions of a cent stay", () => {
    expect(
      totalStockValue([
        { menge: 3, ekPreis: 0.333 },
        { menge: 1000, ekPreis: null },
        { menge: 2, ekPreis: 0.0025 },
      ]),
    ).toBeCloseTo(1.004, 12);
    expect(totalStockValue([])).toBe(0);
  });

  test("articles per section, sections without articles absent", () => {
    const counts = articleCountBySection([{ sectionId: 2 }, { sectionId: 1 }, { sectionId: 2 }]);
    expect([...counts]).toEqual([
      [2, 2],
      [1, 1],
    ]);
    expect(counts.get(3) ?? 0).toBe(0);
  });

  test("the day starts at local midnight, also just before the next one", () => {
    expect(startOfDay(new Date(2026, 11, 15, 23, 59, 59, 999))).toEqual(new Date(2026, 11, 15));
    expect(startOfDay(new Date(2026, 11, 15))).toEqual(new Date(2026, 11, 15));
  });

  test.each([
    ["Rohr DN 50", "/artikel?q=Rohr%20DN%2050"],
    ["", "/artikel?q="],
    [" a&b ", "/artikel?q=%20a%26b%20"],
  ])("quick search %j goes to %s", (text, href) => {
    expect(quickSearchHref(text)).toBe(href);
  });

  test("detail line of a critical article", () => {
    expect(criticalDetail({ artikelnummer: "R-1", lagerort: "" })).toBe("R-1 · kein Lagerort");
    expect(criticalDetail({ artikelnummer: "R-1", lagerort: "Halle 2" })).toBe("R-1 · Halle 2");
  });
});

describe("followFigures", () => {
  type Rec = { id: number; sectionId: number; menge: number; mindestbestand: number | null; ekPreis: number | null };
  const base: Rec[] = [
    { id: 1, sectionId: 1, menge: 2, mindestbestand: 5, ekPreis: 1.5 },
    { id: 2, sectionId: 1, menge: 9, mindestbestand: 5, ekPreis: null },
    { id: 3, sectionId: 2, menge: 4, mindestbestand: null, ekPreis: 0.1 },
    { id: 4, sectionId: 2, menge: 0, mindestbestand: 0, ekPreis: 2 },
  ];
  const first = new RecordList(base);
  // The next snapshot as the store hands it out: changed records are new objects, named with their ids.
  const next = (from: RecordList<Rec>, all: Rec[], named = true) => {
    const ids = [...new Set([...from.all, ...all].map((a) => a.id))].filter((id) => from.get(id) !== all.find((a) => a.id === id));
    return new RecordList(all, named ? { from, ids } : null);
  };
  const change = (id: number, p: Partial<Rec>) => next(first, base.map((a) => (a.id === id ? { ...a, ...p } : a)));
  const fresh = (xs: readonly Rec[]) => ({
    critical: criticalArticles(xs).map((a) => a.id),
    counts: new Map(articleCountBySection(xs)),
    value: totalStockValue(xs),
  });

  test.each<[string, RecordList<Rec>]>([
    ["a booking that leaves the article uncritical", change(2, { menge: 8 })],
    ["a booking of a critical article that stays critical", change(1, { menge: 1 })],
    ["a booking that makes it critical", change(2, { menge: 5 })],
    ["a booking that makes it uncritical", change(4, { menge: 3 })],
    ["an article moved to another section", change(3, { sectionId: 1 })],
    ["the last article of a section moved out", next(first, base.map((a) => (a.id >= 3 ? { ...a, sectionId: 1 } : a)))],
    ["a deleted article", next(first, base.filter((a) => a.id !== 1))],
    ["a new article", next(first, [...base, { id: 5, sectionId: 3, menge: 1, mindestbestand: 1, ekPreis: 3 }])],
    ["a whole read that changed one record", next(first, base.map((a) => (a.id === 4 ? { ...a, menge: 7 } : a)), false)],
  ])("%s: the figures counted afresh", (_label, after) => {
    const followed = followFigures(followFigures(null, first), after);
    expect({ critical: followed.critical.map((a) => a.id), counts: new Map(followed.counts), value: followed.value }).toEqual(fresh(after.all));
    expect(followed.critical.every((a) => after.all.includes(a))).toBe(true);
  });

  test("the stock value is the plain sum in id order, to the last bit, however far apart the ids", () => {
    // 0.1 + 0.2 + 0.3 summed left to right is 0.6000000000000001; grouped as 0.1 + (0.2 + 0.3) it is 0.6.
    const priced = (id: number, ekPreis: number): Rec => ({ id, sectionId: 1, menge: 1, mindestbestand: null, ekPreis });
    const before = new RecordList([priced(1, 0.1), priced(300, 0.2), priced(301, 0)]);
    const after = next(before, [priced(1, 0.1), priced(300, 0.2), priced(301, 0.3)]);
    const followed = followFigures(followFigures(null, before), after);
    expect(followed.value).toBe(totalStockValue(after.all));
    expect(followed.value).toBe(0.1 + 0.2 + 0.3);
  });

  test("a booking that touches neither keeps the critical list and the counts as they were", () => {
    const prev = followFigures(null, first);
    const after = followFigures(prev, change(2, { menge: 8 }));
    expect(after.critical).toBe(prev.critical);
    expect(after.counts).toBe(prev.counts);
  });

  test("a run of writes over many blocks of ids, also with snapshots skipped, gives the figures of a fresh count to the last bit", () => {
    const rand = seededInts(11);
    const record = (id: number): Rec => ({ id, sectionId: rand(4) + 1, menge: rand(500) / 8, mindestbestand: rand(2) ? rand(40) : null, ekPreis: rand(4) ? rand(10000) / 7 : null });
    let all = Array.from({ length: 2000 }, (_, i) => record(i * 3 + 1));
    let snapshot = new RecordList(all);
    let figures = followFigures(null, snapshot);
    let nextId = 7000;
    for (let step = 0; step < 200; step++) {
      for (let w = rand(3) + 1; w > 0; w--) {
        const kind = rand(6);
        const victim = all[rand(all.length)];
        if (kind === 0) all = all.filter((a) => a !== victim);
        else if (kind === 1) all = [...all, record((nextId += rand(300) + 1))];
        else all = all.map((a) => (a === victim ? { ...a, menge: rand(50), sectionId: kind === 2 ? rand(4) + 1 : a.sectionId } : a));
        snapshot = next(snapshot, all);
      }
      figures = followFigures(figures, snapshot);
      const anew = followFigures(null, snapshot);
      expect(figures.value, `step ${step}`).toBe(anew.value);
      expect(figures.critical).toEqual(anew.critical);
      expect(new Map(figures.counts)).toEqual(new Map(anew.counts));
      expect(figures.value).toBe(totalStockValue(all));
      expect(figures.critical.every((a) => snapshot.get(a.id) === a)).toBe(true);
    }
  });
});
