// The signed change of a movement as lists show it: "+2 Stück", "-1,5 m".

import { formatNumber } from "@/shared/format";

/** A change of 0 or more counts as incoming (up arrow, success colour). */
export function isIncoming(delta: number): boolean {
  return delta >= 0;
}

export function formatDelta(delta: number, einheit: string): string {
  // -0 would read "+-0"; it is a zero change.
  const value = delta === 0 ? 0 : delta;
  return `${isIncoming(value) ? "+" : ""}${formatNumber(value)} ${einheit}`;
}
