// The dashboard's derived figures and addresses, computed from the records the
// page's live lists deliver and kept from one snapshot to the next.

import { changedIds, type ListSource } from "@/shared/recordChanges";
import { partitionPoint } from "@/shared/sort";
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

type Figured = Pick<Article, "id" | "sectionId" | "menge" | "mindestbestand" | "ekPreis">;

/** The figures of the article snapshot `source`. */
export interface ArticleFigures<T extends Figured> {
  source: ListSource<T>;
  /** Ascending id. */
  critical: readonly T[];
  counts: ReadonlyMap<number, number>;
  /** The stock value, summed when first read. */
  readonly value: number;
  /** Where `value` comes from: shared by the snapshots whose sum did not move. */
  readonly stock: StockValue;
}

// The stock value of a run of snapshots whose sum did not move: summed once,
// when a render first reads it, so the snapshots the page follows between two
// renders cost no sum.
class StockValue {
  private sum: number | undefined;
  constructor(private all: readonly Figured[] | null) {}
  get value(): number {
    if (this.sum === undefined) {
      this.sum = totalStockValue(this.all ?? []);
      this.all = null;
    }
    return this.sum;
  }
}

function figures<T extends Figured>(
  source: ListSource<T>,
  critical: readonly T[],
  counts: ReadonlyMap<number, number>,
  stock: StockValue,
): ArticleFigures<T> {
  return {
    source,
    critical,
    counts,
    stock,
    get value() {
      return stock.value;
    },
  };
}

// More changed records than this are counted anew.
const PATCH_LIMIT = 256;

// The first index in ascending `xs` whose value is not below `x`.
function lowerBound(n: number, at: (i: number) => number, x: number): number {
  return partitionPoint(n, (i) => at(i) < x);
}

function countedAnew<T extends Figured>(source: ListSource<T>): ArticleFigures<T> {
  const all = source.all;
  return figures(source, criticalArticles(all), articleCountBySection(all), new StockValue(all));
}

/**
 * The figures for `source` from those of the snapshot before: for the records
 * a write changed (named by the snapshot, else found by comparing objects) the
 * section counts move and the critical list takes them out and puts them in by
 * binary search. The critical list and the counts keep their objects when no
 * change touched them. The stock value is summed again, in id order, only when
 * a change moved it: a sum in any other grouping can differ in its last bit
 * and so by a cent from the plain sum every other reader of the figure makes.
 */
export function followFigures<T extends Figured>(prev: ArticleFigures<T> | null, source: ListSource<T>): ArticleFigures<T> {
  if (prev?.source === source) return prev;
  const ids = prev ? changedIds(prev.source, source, PATCH_LIMIT) : null;
  if (!prev || ids === null) return countedAnew(source);

  let counts = prev.counts;
  let critical = prev.critical;
  let valueMoved = false;
  const count = (m: Map<number, number>, sectionId: number, by: number) => {
    const n = (m.get(sectionId) ?? 0) + by;
    if (n > 0) m.set(sectionId, n);
    else m.delete(sectionId);
  };
  for (const id of ids) {
    const a = prev.source.get(id);
    const b = source.get(id);
    if (a === b) continue;
    if ((a ? stockValue(a) : 0) !== (b ? stockValue(b) : 0)) valueMoved = true;
    if (a?.sectionId !== b?.sectionId) {
      const next = counts === prev.counts ? new Map(counts) : (counts as Map<number, number>);
      if (a) count(next, a.sectionId, -1);
      if (b) count(next, b.sectionId, +1);
      counts = next;
    }
    const was = a !== undefined && isCritical(a);
    const is = b !== undefined && isCritical(b);
    if (!was && !is) continue;
    const list = critical === prev.critical ? critical.slice() : (critical as T[]);
    const at = lowerBound(list.length, (i) => list[i].id, id);
    if (was && is) list[at] = b!;
    else if (was) list.splice(at, 1);
    else list.splice(at, 0, b!);
    critical = list;
  }
  return figures(source, critical, counts, valueMoved ? new StockValue(source.all) : prev.stock);
}
