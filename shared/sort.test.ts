import { describe, expect, test } from "vitest";
import { compareGerman, compareGermanNumeric, partitionPoint } from "./sort";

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

describe("partitionPoint", () => {
  test.each([
    { xs: [], x: 5, at: 0 },
    { xs: [1, 3, 5], x: 0, at: 0 },
    { xs: [1, 3, 5], x: 9, at: 3 },
    { xs: [1, 3, 3, 3, 5], x: 3, at: 1 },
    { xs: [1, 3, 3, 3, 5], x: 4, at: 4 },
    { xs: [1, 2, 3, 4, 5, 6, 7, 8], x: 8, at: 7 },
  ])("the first place not below $x in $xs is $at", ({ xs, x, at }) => {
    expect(partitionPoint(xs.length, (i) => xs[i] < x)).toBe(at);
  });
});
