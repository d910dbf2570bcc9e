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

/** Shortest decimal text with a point and no grouping, never in exponent form: 2.5 → "2.5", 1e-7 → "0.0000001". */
export function plainNumber(x: number): string {
  const s = String(x);
  const m = /^(-?)(\d+)(?:\.(\d+))?e([+-]\d+)$/.exec(s);
  if (!m) return s;
  const [, sign, int, frac = "", exp] = m;
  const digits = int + frac;
  const point = int.length + Number(exp);
  if (point <= 0) return `${sign}0.${"0".repeat(-point)}${digits}`;
  if (point >= digits.length) return sign + digits + "0".repeat(point - digits.length);
  return `${sign}${digits.slice(0, point)}.${digits.slice(point)}`;
}
