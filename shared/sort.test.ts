import { describe, expect, test } from "vitest";
import { compareGerman, compareGermanNumeric } from "./sort";

const sorted = (xs: string[], cmp: (a: string, b: string) => number) => [...xs].sort(cmp);

describe("German ordering", () => {
  test.each([
    ["digit runs as numbers", ["R-10", "R-9", "R-100", "R-1"], ["R-1", "R-9", "R-10", "R-100"]],
    ["umlauts next to their base letter, case ignored first", ["Zange", "Ober", "Äpfel", "apfel"], ["apfel", "Äpfel", "Ober", "Zange"]],
    ["leading zeros do not outrank the value", ["A-010", "A-9"], ["A-9", "A-010"]],
  ])("numeric: %s", (_what, input, expected) => {
    expect(sorted(input, compareGermanNumeric)).toEqual(expected);
  });

  test.each([
    ["digits as characters", ["Rohr 10", "Rohr 9", "Rohr 1"], ["Rohr 1", "Rohr 10", "Rohr 9"]],
    ["ß and umlauts are letters, not sorted last", ["Zoll", "Straße", "Öse", "Ose"], ["Ose", "Öse", "Straße", "Zoll"]],
  ])("plain: %s", (_what, input, expected) => {
    expect(sorted(input, compareGerman)).toEqual(expected);
  });
});
