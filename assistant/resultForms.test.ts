import { describe, expect, test } from "vitest";
import { roundCents, stockText } from "./resultForms";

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


test("stock text uses German grouping and the unit", () => {
  expect(stockText(1234.5, "m")).toBe("1.234,5 m");
  expect(stockText(4, "Platte")).toBe("4 Platte");
});
