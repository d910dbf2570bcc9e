// Reorder suggestions: critical articles and those whose stock covers at most
// 21 days at the average withdrawals of the last 60 days.

import { isCritical, reorderQuantity, round3 } from "./booking";
import { liveArticles } from "./liveList";
import { movementsAfter } from "./queries";
import type { Article, ReorderSuggestion } from "./records";

export const REORDER_WINDOW_MS = 60 * 24 * 60 * 60 * 1000;
const WINDOW_DAYS = 60;
const COVERAGE_LIMIT_DAYS = 21;
const TARGET_DAYS = 30;
const NO_COVERAGE_SORT_KEY = 9999;

/** The one article's suggestion given its withdrawals in the window, or null when it is not listed. */
export function reorderSuggestionFor(artikel: Article, consumption: number): ReorderSuggestion | null {
  const rate = consumption / WINDOW_DAYS;
  const reichweiteTage = rate > 0 ? Math.floor(artikel.menge / rate) : null;
  const kritisch = isCritical(artikel);
  if (!kritisch && (reichweiteTage === null || reichweiteTage > COVERAGE_LIMIT_DAYS)) return null;
  // The refill to twice the minimum is never below 0, and neither is the rate.
  const vorschlag = round3(Math.max(reorderQuantity(artikel), TARGET_DAYS * rate));
  return { artikel, verbrauchProTag: round3(rate), reichweiteTage, vorschlag, kritisch };
}

const coverageKey = (s: ReorderSuggestion) => s.reichweiteTage ?? NO_COVERAGE_SORT_KEY;

/** The list's order: critical first, then by coverage (none counting as 9999), then ascending id. */
export function compareSuggestions(a: ReorderSuggestion, b: ReorderSuggestion): number {
  return Number(b.kritisch) - Number(a.kritisch) || coverageKey(a) - coverageKey(b) || a.artikel.id - b.artikel.id;
}

export async function computeReorderSuggestions(now: Date = new Date()): Promise<ReorderSuggestion[]> {
  const windowStart = new Date(now.getTime() - REORDER_WINDOW_MS);
  // The window's article list (read whole only the first time, and settled
  // past every write reported so far) beside the window's movements, read
  // through the time index.
  const [{ all: articles }, movements] = await Promise.all([liveArticles().settled(), movementsAfter(windowStart)]);

  const consumption = new Map<number, number>();
  for (const m of movements) {
    if (m.typ !== "entnahme") continue;
    consumption.set(m.articleId, (consumption.get(m.articleId) ?? 0) + Math.abs(m.delta));
  }

  const list: ReorderSuggestion[] = [];
  for (const artikel of articles) {
    const s = reorderSuggestionFor(artikel, consumption.get(artikel.id) ?? 0);
    if (s) list.push(s);
  }
  return list.sort(compareSuggestions);
}
