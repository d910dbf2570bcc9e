// The number and text forms inside tool results.

import { formatNumber } from "@/shared/format";

/** Value rounded to cents, halves towards +∞; never negative zero. */
export function roundCents(x: number): number {
  return Math.round(x * 100) / 100 + 0;
}

/** German stock with its unit: 1234.5 m → "1.234,5 m". */
export function stockText(menge: number, einheit: string): string {
  return `${formatNumber(menge)} ${einheit}`;
}

