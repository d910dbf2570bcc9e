// Which articles the articles page lists and in what order, which article a
// typed or scanned number means, and what the address's query string selects.
// Pure functions so the list logic can be checked without rendering.

import { isCritical, stockValue, type Article } from "@/store";
import { compareGerman, compareGermanNumeric } from "@/shared/sort";

export type SortKey = "nummer" | "name" | "bestand" | "wert";

export const SORT_OPTIONS: ReadonlyArray<{ key: SortKey; text: string }> = [
  { key: "nummer", text: "Sortierung: Artikelnr." },
  { key: "name", text: "Sortierung: Name" },
  { key: "bestand", text: "Sortierung: Bestand" },
  { key: "wert", text: "Sortierung: Lagerwert" },
];

export interface ArticleFilter {
  /** Selected section id; NaN from an unreadable address selects nothing. */
  sectionId: number | null;
  nurKritische: boolean;
  suche: string;
}

type Listable = Pick<
  Article,
  "id" | "artikelnummer" | "name" | "lagerort" | "notiz" | "sectionId" | "menge" | "mindestbestand" | "ekPreis"
>;

const COMPARATORS: Record<SortKey, (a: Listable, b: Listable) => number> = {
  nummer: (a, b) => compareGermanNumeric(a.artikelnummer, b.artikelnummer),
  name: (a, b) => compareGerman(a.name, b.name),
  bestand: (a, b) => a.menge - b.menge,
  wert: (a, b) => stockValue(b) - stockValue(a),
};

/** A sorted copy; ties keep the given (key) order because the sort is stable. */
export function sortArticles<T extends Listable>(articles: readonly T[], key: SortKey): T[] {
  return [...articles].sort(COMPARATORS[key]);
}

// Lower-cased search fields per record, so a keystroke over 10,000 articles does
// no string work beyond the substring tests. A changed record is a new object,
// so stale entries go with the old one.
const searchFields = new WeakMap<object, readonly string[]>();

function fieldsOf(a: Listable): readonly string[] {
  let f = searchFields.get(a);
  if (!f) {
    f = [a.artikelnummer, a.name, a.lagerort, a.notiz].map((s) => (s ?? "").toLowerCase());
    searchFields.set(a, f);
  }
  return f;
}

/** Prepares the search fields ahead of the first keystroke. */
export function warmSearchFields(articles: readonly Listable[]): void {
  for (const a of articles) fieldsOf(a);
}

/** Whether the article passes the filter (`needle`: the trimmed, lower-cased search text). */
function passes(a: Listable, sectionId: number | null, nurKritische: boolean, needle: string): boolean {
  return (
    (sectionId === null || a.sectionId === sectionId) &&
    (!nurKritische || isCritical(a)) &&
    (needle === "" || fieldsOf(a).some((f) => f.includes(needle)))
  );
}

/** Section, critical and search filters, in that order; keeps the given order. */
export function filterArticles<T extends Listable>(articles: readonly T[], filter: ArticleFilter): T[] {
  const needle = filter.suche.trim().toLowerCase();
  const { sectionId, nurKritische } = filter;
  return articles.filter((a) => passes(a, sectionId, nurKritische, needle));
}

/** The page's list: all articles (ascending id), sorted, and the listed ones among them. */
export interface Listing<T extends Listable> {
  source: readonly T[];
  sortKey: SortKey;
  filter: ArticleFilter;
  sorted: readonly T[];
  listed: readonly T[];
}

const sameFilter = (a: ArticleFilter, b: ArticleFilter) =>
  Object.is(a.sectionId, b.sectionId) && a.nurKritische === b.nurKritische && a.suche === b.suche;

// Pairs of (before, after) for the records that differ between two lists in
// ascending id order whose unchanged records are the same objects; null when
// records came or went.
function changedRecords<T extends Listable>(before: readonly T[], after: readonly T[]): Array<[T, T]> | null {
  if (before.length !== after.length) return null;
  const out: Array<[T, T]> = [];
  for (let i = 0; i < after.length; i++) {
    if (before[i] === after[i]) continue;
    if (before[i].id !== after[i].id) return null;
    out.push([before[i], after[i]]);
  }
  return out;
}

function replaced<T extends Listable>(list: readonly T[], changes: ReadonlyArray<[T, T]>): readonly T[] {
  if (changes.length === 0) return list;
  const byId = new Map(changes.map(([, b]) => [b.id, b]));
  return list.map((a) => byId.get(a.id) ?? a);
}

/**
 * The listing for `source` (all articles, ascending id, unchanged records kept
 * as the same objects) from the one before: sorting runs again only when a
 * record came or went or changed a field the order uses, filtering only when
 * the filter changed or a changed record passes it differently; otherwise the
 * changed records take their old places.
 */
export function followListing<T extends Listable>(
  prev: Listing<T> | null,
  source: readonly T[],
  sortKey: SortKey,
  filter: ArticleFilter,
): Listing<T> {
  if (prev && prev.source === source && prev.sortKey === sortKey && sameFilter(prev.filter, filter)) return prev;
  const changes = prev && prev.sortKey === sortKey ? changedRecords(prev.source, source) : null;
  const compare = COMPARATORS[sortKey];
  if (!prev || !changes || changes.some(([a, b]) => compare(a, b) !== 0)) {
    const sorted = sortArticles(source, sortKey);
    return { source, sortKey, filter, sorted, listed: filterArticles(sorted, filter) };
  }
  const sorted = replaced(prev.sorted, changes);
  const needle = filter.suche.trim().toLowerCase();
  const unmoved =
    sameFilter(prev.filter, filter) &&
    changes.every(
      ([a, b]) => passes(a, filter.sectionId, filter.nurKritische, needle) === passes(b, filter.sectionId, filter.nurKritische, needle),
    );
  const listed = unmoved ? replaced(prev.listed, changes) : filterArticles(sorted, filter);
  return { source, sortKey, filter, sorted, listed };
}

/** The listed articles: filtered, then sorted (same result as sorting first). */
export function listArticles<T extends Listable>(
  articles: readonly T[],
  filter: ArticleFilter,
  sort: SortKey,
): T[] {
  return filterArticles(sortArticles(articles, sort), filter);
}

/** The one article among all whose number equals the trimmed text, ignoring case; none for 0 or 2+. */
export function findByUniqueNumber<T extends Pick<Article, "artikelnummer">>(
  articles: readonly T[],
  text: string,
): T | null {
  const needle = text.trim().toLowerCase();
  if (needle === "") return null;
  let found: T | null = null;
  for (const a of articles) {
    if (a.artikelnummer.toLowerCase() !== needle) continue;
    if (found) return null;
    found = a;
  }
  return found;
}

/** Enter in the search field: the unique number among all articles, else the single listed one. */
export function enterTarget<T extends Pick<Article, "artikelnummer">>(
  all: readonly T[],
  listed: readonly T[],
  text: string,
): T | null {
  return findByUniqueNumber(all, text) ?? (listed.length === 1 ? listed[0] : null);
}

/** Initial page state from the address: `q` untrimmed, `s` as a number, any non-empty `kritisch`. */
export function parseArticlesQuery(params: Pick<URLSearchParams, "get">): ArticleFilter {
  const q = params.get("q") ?? "";
  const s = params.get("s") ?? "";
  const kritisch = params.get("kritisch") ?? "";
  return {
    suche: q,
    sectionId: s === "" ? null : Number(s),
    nurKritische: kritisch !== "",
  };
}
