import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { getDb, resetDbForTests } from "./db";
import { seedDemoData } from "./demo";
import type { Article, Movement } from "./records";
import { computeReorderSuggestions, REORDER_WINDOW_MS } from "./reorder";
import { articleInput } from "./testing";
import type { MovementType } from "./vocabulary";

const NOW = new Date("2026-12-15T09:00:00Z");
const DAY = 24 * 60 * 60 * 1000;

beforeEach(resetDbForTests);
afterEach(() => vi.useRealTimers());

async function addArticle(fields: Partial<Article>): Promise<number> {
  return getDb().articles.add({ ...articleInput(), createdAt: NOW, updatedAt: NOW, ...fields });
}

// A journal entry `ageMs` before NOW, written directly so its time is exact.
async function addMovement(articleId: number, typ: MovementType, delta: number, ageMs = DAY): Promise<void> {
  const m: Omit<Movement, "id"> = { articleId, label: "", einheit: "m", delta, neuerBestand: 0, typ, notiz: "", von: "", createdAt: new Date(NOW.getTime() - ageMs) };
  await getDb().movements.add(m);
}

test("right after the demo data: the four critical articles in id order", async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  await seedDemoData();
  const list = await computeReorderSuggestions();
  expect(list.map((s) => [s.artikel.artikelnummer, s.vorschlag, s.kritisch, s.reichweiteTage, s.verbrauchProTag])).toEqual([
    ["R-1002", 28, true, null, 0],
    ["P-2002", 8, true, null, 0],
    ["E-3003", 13, true, null, 0],
    ["K-4003", 5, true, null, 0],
  ]);
  expect(list[0].artikel).toEqual(await getDb().articles.get(list[0].artikel.id));
});

type Case = {
  label: string;
  menge: number;
  mindestbestand?: number | null;
  moves: [MovementType, number, number?][]; // type, delta, age in ms
  expected: { reichweiteTage: number | null; vorschlag: number; verbrauchProTag: number; kritisch: boolean } | "dropped";
};

describe("one article", () => {
  const cases: Case[] = [
    { label: "no minimum, stock 20, 60 withdrawn", menge: 20, moves: [["entnahme", -60]], expected: { reichweiteTage: 20, vorschlag: 30, verbrauchProTag: 1, kritisch: false } },
    { label: "stock 22 covers 22 days", menge: 22, moves: [["entnahme", -60]], expected: "dropped" },
    { label: "stock 21.9 covers 21 whole days", menge: 21.9, moves: [["entnahme", -60]], expected: { reichweiteTage: 21, vorschlag: 30, verbrauchProTag: 1, kritisch: false } },
    { label: "stock 0 with withdrawals", menge: 0, moves: [["entnahme", -6]], expected: { reichweiteTage: 0, vorschlag: 3, verbrauchProTag: 0.1, kritisch: false } },
    { label: "stock 0 without withdrawals", menge: 0, moves: [], expected: "dropped" },
    { label: "negative stock with withdrawals", menge: -3, moves: [["entnahme", -6]], expected: { reichweiteTage: -30, vorschlag: 3, verbrauchProTag: 0.1, kritisch: false } },
    { label: "a cancelled withdrawal still counts", menge: 2, moves: [["entnahme", -6], ["korrektur", 6]], expected: { reichweiteTage: 20, vorschlag: 3, verbrauchProTag: 0.1, kritisch: false } },
    { label: "receipts, stocktake differences and corrections are no consumption", menge: 1, moves: [["zugang", 50], ["inventur", -50], ["korrektur", -50], ["neu", 1]], expected: "dropped" },
    { label: "several withdrawals add up", menge: 10, moves: [["entnahme", -20], ["entnahme", -10]], expected: { reichweiteTage: 20, vorschlag: 15, verbrauchProTag: 0.5, kritisch: false } },
    { label: "minimum 0, stock 0, no withdrawals", menge: 0, mindestbestand: 0, moves: [], expected: { reichweiteTage: null, vorschlag: 0, verbrauchProTag: 0, kritisch: true } },
    { label: "critical: twice the minimum against 30 days of consumption", menge: 4, mindestbestand: 10, moves: [["entnahme", -60]], expected: { reichweiteTage: 4, vorschlag: 30, verbrauchProTag: 1, kritisch: true } },
    { label: "critical: twice the minimum wins", menge: 4, mindestbestand: 10, moves: [["entnahme", -6]], expected: { reichweiteTage: 40, vorschlag: 16, verbrauchProTag: 0.1, kritisch: true } },
    { label: "a withdrawal exactly 60 days old is outside the window", menge: 20, moves: [["entnahme", -60, REORDER_WINDOW_MS]], expected: "dropped" },
    { label: "a withdrawal a millisecond younger is inside", menge: 20, moves: [["entnahme", -60, REORDER_WINDOW_MS - 1]], expected: { reichweiteTage: 20, vorschlag: 30, verbrauchProTag: 1, kritisch: false } },
    { label: "rate and suggestion to three decimals", menge: 0.1, moves: [["entnahme", -1]], expected: { reichweiteTage: 6, vorschlag: 0.5, verbrauchProTag: 0.017, kritisch: false } },
  ];

  test.each(cases)("$label", async ({ menge, mindestbestand = null, moves, expected }) => {
    const id = await addArticle({ menge, mindestbestand });
    for (const [typ, delta, age] of moves) await addMovement(id, typ, delta, age);
    const list = await computeReorderSuggestions(NOW);
    if (expected === "dropped") expect(list).toEqual([]);
    else expect(list).toEqual([{ artikel: await getDb().articles.get(id), ...expected }]);
  });
});

test("critical first, then by coverage with none counting as 9999, ties in id order", async () => {
  const crit12000 = await addArticle({ artikelnummer: "C12000", menge: 200, mindestbestand: 200 });
  await addMovement(crit12000, "entnahme", -1);
  const critNone1 = await addArticle({ artikelnummer: "CNONE1", menge: 1, mindestbestand: 1 });
  const plain5 = await addArticle({ artikelnummer: "P5", menge: 5 });
  await addMovement(plain5, "entnahme", -60);
  const critNone2 = await addArticle({ artikelnummer: "CNONE2", menge: 0, mindestbestand: 3 });
  const plain3a = await addArticle({ artikelnummer: "P3A", menge: 3 });
  await addMovement(plain3a, "entnahme", -60);
  const crit4 = await addArticle({ artikelnummer: "C4", menge: 4, mindestbestand: 10 });
  await addMovement(crit4, "entnahme", -60);
  const plain3b = await addArticle({ artikelnummer: "P3B", menge: 3 });
  await addMovement(plain3b, "entnahme", -60);
  await addArticle({ artikelnummer: "FAR", menge: 100 });

  const list = await computeReorderSuggestions(NOW);
  expect(list.map((s) => [s.artikel.artikelnummer, s.reichweiteTage])).toEqual([
    ["C4", 4],
    ["CNONE1", null],
    ["CNONE2", null],
    ["C12000", 12000],
    ["P3A", 3],
    ["P3B", 3],
    ["P5", 5],
  ]);
  expect([critNone1, critNone2]).toEqual([2, 4]);
});

test("without a moment it uses the current time", async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
  const id = await addArticle({ menge: 20 });
  await addMovement(id, "entnahme", -60, REORDER_WINDOW_MS - 1);
  expect(await computeReorderSuggestions()).toHaveLength(1);
  vi.setSystemTime(NOW.getTime() + 1);
  expect(await computeReorderSuggestions()).toHaveLength(0);
});
