"use client";
// The settings page's flash box: each message has its own timer that clears
// whatever is shown when it runs out; timers are never restarted or cancelled,
// so a second flash given soon after the first goes when the first one's time is up.

import { useCallback, useState } from "react";

export const FLASH_MS = 4000;

export function useFlash(): [string | null, (message: string) => void] {
  const [flash, setFlash] = useState<string | null>(null);
  const showFlash = useCallback((message: string) => {
    setFlash(message);
    setTimeout(() => setFlash(null), FLASH_MS);
  }, []);
  return [flash, showFlash];
}
