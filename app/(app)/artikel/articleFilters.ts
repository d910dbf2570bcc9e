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
// no string work beyond the substring tests. Records from a new query are new
// objects, so stale entries go with them.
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

/** Section, critical and search filters, in that order; keeps the given order. */
export function filterArticles<T extends Listable>(articles: readonly T[], filter: ArticleFilter): T[] {
  const needle = filter.suche.trim().toLowerCase();
  const { sectionId, nurKritische } = filter;
  return articles.filter(
    (a) =>
      (sectionId === null || a.sectionId === sectionId) &&
      (!nurKritische || isCritical(a)) &&
      (needle === "" || fieldsOf(a).some((f) => f.includes(needle))),
  );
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
