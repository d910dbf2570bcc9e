import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { pace } from "./useLiveLists";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("pace", () => {
  test("after a quiet spell a change goes through at once, with the others of the same task", () => {
    const p = pace(100);
    const a = vi.fn();
    const b = vi.fn();
    p.call(a);
    p.call(b);
    expect([a.mock.calls.length, b.mock.calls.length]).toEqual([1, 1]);
  });

  test("later changes of the spell are held and made once, together, at its end; then the next spell holds", () => {
    const p = pace(100);
    const a = vi.fn();
    const b = vi.fn();
    p.call(a);
    vi.advanceTimersByTime(10);
    p.call(a);
    p.call(b);
    p.call(a);
    expect([a.mock.calls.length, b.mock.calls.length]).toEqual([1, 0]);
    vi.advanceTimersByTime(90);
    expect([a.mock.calls.length, b.mock.calls.length]).toEqual([2, 1]);
    p.call(a);
    expect(a).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(100);
    expect(a).toHaveBeenCalledTimes(3);
  });

  test("a spell without changes ends it: the next change goes through at once", () => {
    const p = pace(100);
    const a = vi.fn();
    p.call(a);
    vi.advanceTimersByTime(250);
    p.call(a);
    expect(a).toHaveBeenCalledTimes(2);
  });

  test("a dropped listener is not called at the end of the spell", () => {
    const p = pace(100);
    const a = vi.fn();
    p.call(vi.fn());
    vi.advanceTimersByTime(10);
    p.call(a);
    p.drop(a);
    vi.advanceTimersByTime(200);
    expect(a).not.toHaveBeenCalled();
  });
});
