import { describe, expect, test } from "vitest";
import { bookingQuantity, canBook, previewStock, signedDelta } from "./bookingLogic";

describe("booking quantity", () => {
  test.each<[string, number, boolean]>([
    ["1,5", 1.5, true],
    ["1.5", 1.5, true],
    ["1.000", 1, true],
    ["1.000,5", 1000.5, true],
    ["2 Kartons", 2, true],
    ["Kartons", 0, false],
    ["", 0, false],
    ["0", 0, false],
    ["-3", -3, false],
    ["0,0001", 0.0001, true],
  ])("%j reads as %d (bookable: %s)", (text, quantity, bookable) => {
    expect(bookingQuantity(text)).toBe(quantity);
    expect(canBook(bookingQuantity(text))).toBe(bookable);
  });
});

describe("preview and change", () => {
  test.each<[string, number, "entnahme" | "zugang", number, number, number]>([
    ["withdrawal", 10, "entnahme", 3, 7, -3],
    ["withdrawal larger than the stock stops at 0", 5, "entnahme", 8, 0, -8],
    ["receipt", 0.1, "zugang", 0.2, 0.3, 0.2],
    ["tiny receipt leaves the rounded stock", 4, "zugang", 0.0004, 4, 0.0004],
    ["withdrawal rounds to three decimals", 1.23456, "entnahme", 0.0001, 1.234, -0.0001],
    ["receipt on a negative stock is clamped at 0", -3, "zugang", 1, 0, 1],
    ["receipt that lifts a negative stock above 0", -3, "zugang", 5, 2, 5],
    ["withdrawal on a negative stock", -3, "entnahme", 1, 0, -1],
  ])("%s", (_what, menge, richtung, qty, preview, delta) => {
    expect(previewStock(menge, richtung, qty)).toBe(preview);
    expect(signedDelta(richtung, qty)).toBe(delta);
  });
});
