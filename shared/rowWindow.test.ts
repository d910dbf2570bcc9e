import { describe, expect, test } from "vitest";
import { OVERSCAN, rowWindow, WINDOW_FROM } from "./rowWindow";

describe("rowWindow", () => {
  test.each<[string, number, number, number, number, { first: number; last: number }]>([
    ["short list renders whole wherever the viewport is", 14, 5000, 800, 57, { first: 0, last: 14 }],
    ["list at the limit renders whole", WINDOW_FROM, 0, 800, 57, { first: 0, last: WINDOW_FROM }],
    ["top of a long list", 10000, 0, 570, 57, { first: 0, last: 10 + OVERSCAN }],
    ["list starting below the viewport top", 10000, -300, 570, 57, { first: 0, last: 5 + OVERSCAN }],
    ["middle of a long list", 10000, 57 * 1000, 570, 57, { first: 1000 - OVERSCAN, last: 1010 + OVERSCAN }],
    ["end of a long list", 10000, 57 * 9995, 570, 57, { first: 9995 - OVERSCAN, last: 10000 }],
    ["scrolled far past a list that just shrank", 300, 57 * 5000, 570, 57, { first: 300, last: 300 }],
    ["unknown row height renders whole", 10000, 0, 570, 0, { first: 0, last: 10000 }],
  ])("%s", (_what, count, offset, viewport, rowHeight, expected) => {
    expect(rowWindow(count, offset, viewport, rowHeight)).toEqual(expected);
  });
});
