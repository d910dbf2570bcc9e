// The dashboard's derived figures and addresses, computed from the records the
// page's live queries deliver.

import { isCritical, stockValue, type Article, type Section } from "@/store";

// Today's movements lie strictly after local midnight; the store follows their count.
export { startOfDay } from "@/store";

export function criticalArticles<T extends Pick<Article, "menge" | "mindestbestand">>(articles: readonly T[]): T[] {
  return articles.filter(isCritical);
}

/** Sum of stock × purchase price, unrounded. */
export function totalStockValue(articles: ReadonlyArray<Pick<Article, "menge" | "ekPreis">>): number {
  let sum = 0;
  for (const a of articles) sum += stockValue(a);
  return sum;
}

export function articleCountBySection(articles: ReadonlyArray<Pick<Article, "sectionId">>): Map<number, number> {
  const counts = new Map<number, number>();
  for (const a of articles) counts.set(a.sectionId, (counts.get(a.sectionId) ?? 0) + 1);
  return counts;
}

export function sectionNameMap(sections: ReadonlyArray<Pick<Section, "id" | "name">>): Map<number, string> {
  return new Map(sections.map((s) => [s.id, s.name]));
}

/** The quick search's target: the text untrimmed, percent-encoded. */
export function quickSearchHref(text: string): string {
  return `/artikel?q=${encodeURIComponent(text)}`;
}

/** Detail line of a critical article. */
export function criticalDetail(a: Pick<Article, "artikelnummer" | "lagerort">): string {
  return `${a.artikelnummer} · ${a.lagerort || "kein Lagerort"}`;
}

/** The figures of the article list `source` (ascending id). */
export interface ArticleFigures<T extends Pick<Article, "id" | "sectionId" | "menge" | "mindestbestand" | "ekPreis">> {
  source: readonly T[];
  critical: readonly T[];
  counts: ReadonlyMap<number, number>;
  value: number;
  /** Each record's stock value, by position in `source`. */
  values: Float64Array;
}

function stockValues(source: ReadonlyArray<Pick<Article, "menge" | "ekPreis">>): Float64Array {
  const values = new Float64Array(source.length);
  for (let i = 0; i < source.length; i++) values[i] = stockValue(source[i]);
  return values;
}

// The same sum in the same order as totalStockValue, over numbers that lie side by side.
function sumOf(values: Float64Array): number {
  let sum = 0;
  for (let i = 0; i < values.length; i++) sum += values[i];
  return sum;
}

/**
 * The figures for `source` from those of the list before, whose unchanged
 * records are the same objects: the critical list and the section counts keep
 * their objects when no change touched them and are patched from the changed
 * records otherwise; when records came or went, everything is counted anew.
 * The stock value is always summed anew, so it equals the sum after a reload
 * to the last bit (a running total would drift); the records' values are kept
 * side by side and only the changed ones are taken again, as reading two
 * fields of 10,000 records scattered in memory costs most of the sum.
 */
export function followFigures<T extends Pick<Article, "id" | "sectionId" | "menge" | "mindestbestand" | "ekPreis">>(
  prev: ArticleFigures<T> | null,
  source: readonly T[],
): ArticleFigures<T> {
  if (prev?.source === source) return prev;
  const changes: Array<[T, T]> = [];
  const at: number[] = [];
  let aligned = prev !== null && prev.source.length === source.length;
  for (let i = 0; aligned && i < source.length; i++) {
    const before = prev!.source[i];
    if (before === source[i]) continue;
    if (before.id !== source[i].id) aligned = false;
    else {
      changes.push([before, source[i]]);
      at.push(i);
    }
  }
  if (!prev || !aligned) {
    const values = stockValues(source);
    return { source, critical: criticalArticles(source), counts: articleCountBySection(source), value: sumOf(values), values };
  }
  const values = prev.values.slice();
  changes.forEach(([, b], k) => (values[at[k]] = stockValue(b)));
  const value = sumOf(values);

  let counts = prev.counts;
  for (const [a, b] of changes) {
    if (a.sectionId === b.sectionId) continue;
    const next: Map<number, number> = counts === prev.counts ? new Map(counts) : (counts as Map<number, number>);
    const left = (next.get(a.sectionId) ?? 0) - 1;
    if (left > 0) next.set(a.sectionId, left);
    else next.delete(a.sectionId);
    next.set(b.sectionId, (next.get(b.sectionId) ?? 0) + 1);
    counts = next;
  }

  let critical = prev.critical;
  if (changes.some(([a, b]) => isCritical(a) !== isCritical(b))) critical = criticalArticles(source);
  else if (changes.some(([a]) => isCritical(a))) {
    const byId = new Map(changes.map(([, b]) => [b.id, b]));
    critical = critical.map((a) => byId.get(a.id) ?? a);
  }
  return { source, critical, counts, value, values };
}
