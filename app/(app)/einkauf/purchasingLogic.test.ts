import { describe, expect, it } from "vitest";
import type { Article, ReorderSuggestion } from "@/store";
import { articleRecord } from "@/store/testing";
import { applySuggestions, coverageBand, orderPositions, orderValue } from "./purchasingLogic";

function suggestion(id: number, vorschlag: number, overrides: Partial<Article> = {}): ReorderSuggestion {
  return {
    artikel: articleRecord({ id, artikelnummer: `A-${id}`, ...overrides }),
    verbrauchProTag: 0,
    reichweiteTage: null,
    vorschlag,
    kritisch: true,
  };
}

describe("orderPositions and orderValue", () => {
  it.each([
    { text: "2,5", menge: 2.5 },
    { text: "2.5", menge: 2.5 },
    { text: "1.234,5", menge: 1234.5 },
    { text: " 3 ", menge: 3 },
    { text: "4 Stück", menge: 4 },
    { text: "0", menge: null },
    { text: "", menge: null },
    { text: "-2", menge: null },
    { text: "viel", menge: null },
  ])("quantity text $text → $menge", ({ text, menge }) => {
    const state = applySuggestions(null, [suggestion(1, 7, { ekPreis: 2 })]);
    const positions = orderPositions({ ...state, texts: new Map([[1, text]]) });
    expect(positions.map((p) => p.menge)).toEqual(menge === null ? [] : [menge]);
    expect(orderValue(positions)).toBe(menge === null ? 0 : menge * 2);
  });

  it("keeps list order, leaves out unticked rows and counts a missing price as 0", () => {
    const list = [suggestion(3, 2, { ekPreis: 4.9 }), suggestion(1, 5), suggestion(2, 1, { ekPreis: 10 })];
    const state = applySuggestions(null, list);
    const positions = orderPositions({ ...state, ticked: new Map([[3, true], [1, true], [2, false]]) });
    expect(positions.map((p) => [p.artikel.id, p.menge])).toEqual([
      [3, 2],
      [1, 5],
    ]);
    expect(orderValue(positions)).toBeCloseTo(9.8, 10);
  });

  it("a suggestion of 0 is shown but is no position", () => {
    const state = applySuggestions(null, [suggestion(1, 0)]);
    expect(state.texts.get(1)).toBe("0");
    expect(orderPositions(state)).toEqual([]);
  });
});

describe("applySuggestions", () => {
  it("keeps typed texts and ticks of staying articles and starts new and returning ones afresh", () => {
    const first = applySuggestions(null, [suggestion(1, 2.4), suggestion(2, 8)]);
    expect([...first.texts]).toEqual([
      [1, "2.4"],
      [2, "8"],
    ]);
    expect([...first.ticked.values()]).toEqual([true, true]);

    const edited = { ...first, texts: new Map(first.texts).set(1, "3"), ticked: new Map(first.ticked).set(2, false) };
    // Article 1 gets a new suggestion, 2 stays, 3 arrives.
    const second = applySuggestions(edited, [suggestion(1, 9), suggestion(2, 8), suggestion(3, 0.125)]);
    expect([...second.texts]).toEqual([
      [1, "3"],
      [2, "8"],
      [3, "0.125"],
    ]);
    expect([...second.ticked]).toEqual([
      [1, true],
      [2, false],
      [3, true],
    ]);

    // 2 leaves the list and comes back: its untick is forgotten.
    const third = applySuggestions(applySuggestions(second, [suggestion(1, 9)]), [suggestion(1, 9), suggestion(2, 6)]);
    expect(third.texts.get(2)).toBe("6");
    expect(third.ticked.get(2)).toBe(true);
    expect(third.texts.get(1)).toBe("3");
  });
});

describe("coverageBand", () => {
  it.each([
    [null, "none"],
    [-3, "bad"],
    [0, "bad"],
    [7, "bad"],
    [8, "warn"],
    [21, "warn"],
    [22, "plain"],
    [12000, "plain"],
  ] as const)("%s days → %s", (days, band) => {
    expect(coverageBand(days)).toBe(band);
  });
});
