import { parseDecimal, plainDecimal } from "@/shared/format";
import { isStorableQuantity } from "./booking";
import { describe, expect, test } from "vitest";
import {
  buildStocktakePositions,
  countedNumber,
  progressPercent,
  rowDifference,
  stocktakeTotals,
} from "./stocktakePositions";
import { articleRecord } from "./testing";

const ids = (n: number) => Array.from({ length: n }, (_, i) => ({ id: i + 1 }));

describe("counted number and progress", () => {
  test.each<[string, number, Record<string, string>, number, number]>([
    ["one of three", 3, { "1": "4" }, 1, 33],
    ["two of three", 3, { "1": "4", "3": "0" }, 2, 67],
    ["one of eight (a half goes up)", 8, { "5": "1" }, 1, 13],
    ["29 of 200 is 14.5 and goes up", 200, Object.fromEntries(ids(29).map((a) => [String(a.id), "1"])), 29, 15],
    ["the empty text is not counted", 2, { "1": "", "2": "3" }, 1, 50],
    ["blanks only count", 2, { "1": "   " }, 1, 50],
    ["text counts, too", 4, { "1": "viel" }, 1, 25],
    ["entries of deleted articles are ignored", 2, { "7": "1", "8": "2" }, 0, 0],
    ["all counted", 3, { "1": "1", "2": "2", "3": "3" }, 3, 100],
    ["no articles", 0, { "1": "1" }, 0, 0],
  ])("%s", (_label, total, counts, counted, percent) => {
    const n = countedNumber(ids(total), counts);
    expect(n).toBe(counted);
    expect(progressPercent(n, total)).toBe(percent);
  });
});

describe("row difference", () => {
  test.each<[string, string | undefined, number, number | null]>([
    ["decimal comma above the stock", "12,5", 10, 2.5],
    ["decimal dot", "12.5", 10, 2.5],
    ["grouping dots with a comma", "1.234,5", 1000, 234.5],
    ["equal to the stock", "10", 10, 0],
    ["below the stock, three decimals", "0,1", 0.2, -0.1],
    ["negative count", "-2", 10, -12],
    ["a number with text behind it", "7 Stück", 10, -3],
    ["blanks only", "   ", 10, null],
    ["text", "zehn", 10, null],
    ["missing entry", undefined, 10, null],
    ["a count beyond what the store holds exactly", "1e13", 10, null],
    ["a difference beyond what the store holds exactly", "9e12", -9e12, null],
  ])("%s", (_label, entry, menge, expected) => {
    expect(rowDifference(entry, menge)).toBe(expected);
  });

  test("a difference whose value the store cannot hold exactly is none", () => {
    expect(rowDifference("9e12", 10, 2000)).toBeNull();
    expect(rowDifference("9e12", 10, null)).toBe(8999999999990);
  });
});

describe("positions of a finish", () => {
  const articles = [
    articleRecord({ id: 1, artikelnummer: "R-1", name: "Rohr", einheit: "m", menge: 10, ekPreis: 2 }),
    articleRecord({ id: 2, artikelnummer: "R-2", name: "Muffe", menge: 5 }),
    articleRecord({ id: 3, artikelnummer: "R-3", name: "Bogen", menge: 4, ekPreis: 1.5 }),
    articleRecord({ id: 4, artikelnummer: "R-4", name: "Kappe", menge: 1 }),
    articleRecord({ id: 5, artikelnummer: "R-5", name: "Stopfen", menge: 3 }),
    articleRecord({ id: 6, artikelnummer: "R-6", name: "Schelle", menge: 2, ekPreis: 0.333 }),
    articleRecord({ id: 7, artikelnummer: "R-7", name: "Dübel", menge: 8 }),
    articleRecord({ id: 8, artikelnummer: "R-8", name: "Nippel", menge: 8 }),
    articleRecord({ id: 9, artikelnummer: "R-9", name: "Ventil", menge: 8, ekPreis: 2000 }),
  ];

  test("every usable count in key order, against the stock as given; the rest left out", () => {
    const counts = {
      "6": "0", // counted empty
      "1": "12,5",
      "2": "5", // matches: kept with diff 0
      "3": "abc",
      "4": "-1",
      "5": "  ",
      "99": "4", // no such article
      "8": "1e13", // beyond what the store holds
      "9": "9e12", // its value difference beyond what the store holds
      // 7 not counted at all
    };
    expect(buildStocktakePositions(articles, counts)).toEqual([
      { articleId: 1, position: { artikelnummer: "R-1", name: "Rohr", einheit: "m", soll: 10, ist: 12.5, diff: 2.5, wertdiff: 5 } },
      { articleId: 2, position: { artikelnummer: "R-2", name: "Muffe", einheit: "Stück", soll: 5, ist: 5, diff: 0, wertdiff: 0 } },
      { articleId: 6, position: { artikelnummer: "R-6", name: "Schelle", einheit: "Stück", soll: 2, ist: 0, diff: -2, wertdiff: -0.666 } },
    ]);
  });

  test("a count of minus zero is a count of 0", () => {
    const [p] = buildStocktakePositions([articles[3]], { "4": "-0" });
    expect(Object.is(p.position.ist, 0)).toBe(true);
    expect(p.position.diff).toBe(-1);
  });

  test("a stock with more than three decimals gives a rounded difference", () => {
    const [p] = buildStocktakePositions([articleRecord({ id: 1, menge: 1.23456 })], { "1": "1" });
    expect(p.position).toMatchObject({ soll: 1.23456, ist: 1, diff: -0.235 });
  });
});

describe("value difference", () => {
  test.each<[string, Array<{ menge: number; ekPreis: number | null; count: string }>, number, number]>([
    ["−2 at 4,90 € and +1 without a price", [{ menge: 5, ekPreis: 4.9, count: "3" }, { menge: 1, ekPreis: null, count: "2" }], 2, -9.8],
    ["everything matched", [{ menge: 5, ekPreis: 4.9, count: "5" }], 0, 0],
    ["sums are rounded once at the end", [{ menge: 0, ekPreis: 0.1, count: "1" }, { menge: 0, ekPreis: 0.2, count: "1" }], 2, 0.3],
  ])("%s", (_label, rows, differenzen, wertdifferenz) => {
    const articles = rows.map((r, i) => articleRecord({ id: i + 1, menge: r.menge, ekPreis: r.ekPreis }));
    const counts = Object.fromEntries(rows.map((r, i) => [String(i + 1), r.count]));
    const totals = stocktakeTotals(buildStocktakePositions(articles, counts).map((p) => p.position));
    expect(totals).toEqual({ differenzen, wertdifferenz });
  });
});

describe("stock as plain decimal text", () => {
  test.each<[number, string]>([
    [12.5, "12.5"],
    [10, "10"],
    [0, "0"],
    [-0, "0"],
    [-3, "-3"],
    [1.23456, "1.23456"],
    [1e21, "1000000000000000000000"],
    [1.5e-7, "0.00000015"],
    [-2.5e-7, "-0.00000025"],
  ])("%s → %s", (x, text) => {
    expect(plainDecimal(x)).toBe(text);
    // What "Soll übernehmen" writes reads back as the stock itself; a stock
    // beyond what the store holds (only ever an old record) reads as "ungültig".
    expect(parseDecimal(text)).toBe(x + 0);
    expect(rowDifference(text, x)).toBe(isStorableQuantity(x) ? 0 : null);
  });
});
