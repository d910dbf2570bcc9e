// Pure stocktake arithmetic: which entries count, the progress figure, the
// difference of one row, and the positions and totals a finish books and keeps.

import { parseDecimal } from "@/shared/format";
import { isStorableQuantity, round3 } from "./index";
import type { Article, StocktakePosition } from "./records";

/** Article id as decimal text → the text typed for it, exactly as typed. */
export type StocktakeCounts = Readonly<Record<string, string>>;

/** A position together with the article it was counted for. */
export interface CountedPosition {
  articleId: number;
  position: StocktakePosition;
}

type Counted = Pick<Article, "id">;

/** A missing entry and the empty text mean "not counted"; blanks only do count. */
export function isCounted(entry: string | undefined): boolean {
  return entry !== undefined && entry !== "";
}

/** The number an entry holds, or null when it holds none the store can keep exactly. */
export function countValue(entry: string | undefined): number | null {
  const value = entry === undefined ? null : parseDecimal(entry);
  return value !== null && isStorableQuantity(value) ? value : null;
}

/** Difference and value difference of a count; null when either leaves the range the store holds. */
function differenceOf(value: number, menge: number, ekPreis: number | null): { diff: number; wertdiff: number } | null {
  const diff = round3(value - menge);
  const wertdiff = round3(diff * (ekPreis ?? 0));
  return isStorableQuantity(diff) && isStorableQuantity(wertdiff) ? { diff, wertdiff } : null;
}

/**
 * Counted minus stock, three decimals; null when the entry holds no number, or
 * one whose difference (or its value at `ekPreis`) the store cannot hold, since
 * a finish leaves such an entry out.
 */
export function rowDifference(entry: string | undefined, menge: number, ekPreis: number | null = null): number | null {
  const value = countValue(entry);
  if (value === null) return null;
  return differenceOf(value, menge, ekPreis)?.diff ?? null;
}

/** Counted articles of the current list; entries of deleted articles do not count. */
export function countedNumber(articles: readonly Counted[], counts: StocktakeCounts): number {
  let n = 0;
  for (const a of articles) if (isCounted(counts[String(a.id)])) n++;
  return n;
}

/** Whole percent, halves up; 0 without articles. */
export function progressPercent(counted: number, total: number): number {
  // counted × 100 first: 29 / 200 × 100 is 14.499… in doubles, 2900 / 200 is 14.5.
  return total > 0 ? Math.round((counted * 100) / total) : 0;
}

/**
 * Positions of a finish, in the order of `articles` (key order): every article
 * with a count value of 0 or more, against its stock as it is now. Entries
 * without a number, negative counts and counts whose figures the store cannot
 * hold exactly are left out.
 */
export function buildStocktakePositions(articles: readonly Article[], counts: StocktakeCounts): CountedPosition[] {
  const out: CountedPosition[] = [];
  for (const a of articles) {
    const entry = counts[String(a.id)];
    if (!isCounted(entry)) continue;
    const value = countValue(entry);
    if (value === null || value < 0) continue;
    const ist = value + 0; // "-0" is a count of 0
    const difference = differenceOf(ist, a.menge, a.ekPreis);
    if (!difference) continue;
    out.push({
      articleId: a.id,
      position: {
        artikelnummer: a.artikelnummer,
        name: a.name,
        einheit: a.einheit,
        soll: a.menge,
        ist,
        ...difference,
      },
    });
  }
  return out;
}

/** Positions with a difference, and the rounded sum of all value differences. */
export function stocktakeTotals(positions: readonly StocktakePosition[]): { differenzen: number; wertdifferenz: number } {
  let differenzen = 0;
  let sum = 0;
  for (const p of positions) {
    if (p.diff !== 0) differenzen++;
    sum += p.wertdiff;
  }
  return { differenzen, wertdifferenz: round3(sum) };
}

