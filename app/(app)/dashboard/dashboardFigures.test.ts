import { describe, expect, test } from "vitest";
import {
  articleCountBySection,
  criticalArticles,
  criticalDetail,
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
