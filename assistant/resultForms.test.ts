import { describe, expect, test } from "vitest";
import { plainNumber, roundCents, stockText } from "./resultForms";

describe("roundCents", () => {
  test.each([
    [4.9, 4.9],
    [1250, 1250],
    [0.125, 0.13],
    [-0.125, -0.12],
    [1.005, 1], // 100.49999999999999: the double product decides, not the decimal text
    [-0.001, 0],
  ])("%s → %s", (x, expected) => {
    expect(Object.is(roundCents(x), expected)).toBe(true);
  });
});

test.each([
  [6, "6"],
  [2.5, "2.5"],
  [-0.75, "-0.75"],
  [1e-7, "0.0000001"],
  [1.5e-9, "0.0000000015"],
  [1e21, "1000000000000000000000"],
  [1.25e22, "12500000000000000000000"],
])("plainNumber(%s) = %s", (x, expected) => {
  expect(plainNumber(x)).toBe(expected);
});

test("stock text uses German grouping and the unit", () => {
  expect(stockText(1234.5, "m")).toBe("1.234,5 m");
  expect(stockText(4, "Platte")).toBe("4 Platte");
});
