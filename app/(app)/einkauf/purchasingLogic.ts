// What the purchasing page derives from the suggestions and the typed
// quantities: the field state kept across recomputations, the order positions
// with their value, and the colour band of a coverage.
// Pure, so each rule can be checked without rendering.

import { parseDecimal, plainDecimal } from "@/shared/format";
import type { OrderPosition, ReorderSuggestion } from "@/store";

export interface PurchasingState {
  suggestions: readonly ReorderSuggestion[];
  /** Article id → text of its order-quantity field. */
  texts: ReadonlyMap<number, string>;
  /** Article id → ticked. */
  ticked: ReadonlyMap<number, boolean>;
}

/**
 * The state after a new computation: texts and ticks kept for articles that
 * stay in the list, a new article starting with its suggestion, ticked; those
 * that left the list are forgotten.
 */
export function applySuggestions(
  prev: Pick<PurchasingState, "texts" | "ticked"> | null,
  suggestions: readonly ReorderSuggestion[],
): PurchasingState {
  const texts = new Map<number, string>();
  const ticked = new Map<number, boolean>();
  for (const s of suggestions) {
    const id = s.artikel.id;
    texts.set(id, prev?.texts.get(id) ?? plainDecimal(s.vorschlag));
    ticked.set(id, prev?.ticked.get(id) ?? true);
  }
  return { suggestions, texts, ticked };
}

/** Ticked suggestions in list order whose typed quantity is above 0; a text without a number counts as 0. */
export function orderPositions(state: PurchasingState): OrderPosition[] {
  const out: OrderPosition[] = [];
  for (const s of state.suggestions) {
    if (!state.ticked.get(s.artikel.id)) continue;
    const menge = parseDecimal(state.texts.get(s.artikel.id) ?? "") ?? 0;
    if (menge > 0) out.push({ artikel: s.artikel, menge });
  }
  return out;
}

/** Net value of the positions; an article without purchase price adds 0. */
export function orderValue(positions: readonly OrderPosition[]): number {
  let sum = 0;
  for (const p of positions) sum += p.menge * (p.artikel.ekPreis ?? 0);
  return sum;
}

export type CoverageBand = "bad" | "warn" | "plain" | "none";

/** 7 days or less: error colour; 8 to 21: warning; above: plain; no consumption: none. */
export function coverageBand(reichweiteTage: number | null): CoverageBand {
  if (reichweiteTage === null) return "none";
  if (reichweiteTage <= 7) return "bad";
  if (reichweiteTage <= 21) return "warn";
  return "plain";
}
