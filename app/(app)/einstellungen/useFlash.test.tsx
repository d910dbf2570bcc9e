import { act, renderHook } from "@testing-library/react";
import { afterEach, expect, test, vi } from "vitest";
import { FLASH_MS, useFlash } from "./useFlash";

afterEach(() => vi.useRealTimers());

test("a second flash goes when the first one's timer runs out", () => {
  vi.useFakeTimers();
  const { result } = renderHook(() => useFlash());
  act(() => result.current[1]("Sicherung erfolgreich wiederhergestellt. ✓"));
  act(() => vi.advanceTimersByTime(3000));
  act(() => result.current[1]("3 Artikel aus CSV importiert. ✓"));
  expect(result.current[0]).toBe("3 Artikel aus CSV importiert. ✓");
  act(() => vi.advanceTimersByTime(FLASH_MS - 3000));
  expect(result.current[0]).toBeNull();
});
