// Which articles the articles page lists and in what order, which article a
// typed or scanned number means, and what the address's query string selects.
// Pure functions so the list logic can be checked without rendering.

import { isCritical, stockValue, type Article } from "@/store";
import { changedIds, type ListSource } from "@/shared/recordChanges";
import { compareGerman, compareGermanNumeric, partitionPoint } from "@/shared/sort";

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

// The search text of a record: its four searched fields lower-cased, joined by
// a character no typed needle holds, so one substring test stands for four.
const SEP = "\u0000";

function searchText(a: Listable): string {
  return `${a.artikelnummer.toLowerCase()}${SEP}${a.name.toLowerCase()}${SEP}${(a.lagerort ?? "").toLowerCase()}${SEP}${(a.notiz ?? "").toLowerCase()}`;
}

// A needle holding the separator could match across two fields: test each.
function textHas(text: string, needle: string): boolean {
  return needle.includes(SEP) ? text.split(SEP).some((f) => f.includes(needle)) : text.includes(needle);
}

/** Whether the article passes the filter (`needle`: the trimmed, lower-cased search text). */
function passes(a: Listable, sectionId: number | null, nurKritische: boolean, needle: string, text?: string): boolean {
  return (
    (sectionId === null || a.sectionId === sectionId) &&
    (!nurKritische || isCritical(a)) &&
    (needle === "" || textHas(text ?? searchText(a), needle))
  );
}

/** Section, critical and search filters, in that order; keeps the given order. */
export function filterArticles<T extends Listable>(articles: readonly T[], filter: ArticleFilter): T[] {
  const needle = filter.suche.trim().toLowerCase();
  const { sectionId, nurKritische } = filter;
  return articles.filter((a) => passes(a, sectionId, nurKritische, needle));
}

/**
 * The page's list: all articles of `source` sorted, and the listed ones among
 * them. `sorted` and `listed` belong to the newest listing made from this one:
 * a write patches them in place, so an older listing is not read again.
 */
export interface Listing<T extends Listable> {
  readonly source: ListSource<T>;
  readonly sortKey: SortKey;
  readonly filter: ArticleFilter;
  readonly sorted: readonly T[];
  readonly listed: readonly T[];
}

// Beside the records, their search texts at the same positions (undefined
// until a search or the warm-up needs them). Listings made from one another
// share their arrays; a write patches them in place and counts up the shared
// version, so the listings it left behind are known to be outdated.
interface Kept<T extends Listable> extends Listing<T> {
  sorted: T[];
  sortedText: Array<string | undefined>;
  listed: T[];
  listedText: Array<string | undefined>;
  needle: string;
  shared: { version: number };
  version: number;
}

const outdated = (k: Kept<Listable>) => k.version !== k.shared.version;

const sameFilter = (a: ArticleFilter, b: ArticleFilter) =>
  Object.is(a.sectionId, b.sectionId) && a.nurKritische === b.nurKritische && a.suche === b.suche;

const needleOf = (f: ArticleFilter) => f.suche.trim().toLowerCase();

// More changed records than this are listed anew: a sort costs less than as many insertions.
const PATCH_LIMIT = 64;

/**
 * The listing for `source` from the one before: a write's records (named by
 * `source.changed`, else found by comparing objects) are moved, put in and
 * taken out by binary search in the sorted and the listed records; a search
 * text that extends the last one narrows the listed records; anything else
 * sorts and filters anew.
 */
export function followListing<T extends Listable>(
  prev: Listing<T> | null,
  source: ListSource<T>,
  sortKey: SortKey,
  filter: ArticleFilter,
): Listing<T> {
  const kept = prev as Kept<T> | null;
  if (kept && kept.source === source && kept.sortKey === sortKey && sameFilter(kept.filter, filter)) return kept;
  if (!kept || outdated(kept) || kept.sortKey !== sortKey) return fresh(source, sortKey, filter);
  let base: Kept<T> = kept;
  if (base.source !== source) {
    const ids = changedIds(base.source, source, PATCH_LIMIT);
    if (ids === null) return fresh(source, sortKey, filter);
    base = patched(base, source, ids);
  }
  return sameFilter(base.filter, filter) ? base : refiltered(base, filter);
}

function fresh<T extends Listable>(source: ListSource<T>, sortKey: SortKey, filter: ArticleFilter): Kept<T> {
  const sorted = sortArticles(source.all, sortKey);
  const sortedText = new Array<string | undefined>(sorted.length);
  const k: Kept<T> = {
    source,
    sortKey,
    filter,
    sorted,
    sortedText,
    listed: sorted,
    listedText: sortedText,
    needle: "",
    shared: { version: 0 },
    version: 0,
  };
  return refiltered(k, filter);
}

// Where `rec` stands, or would stand, in records ordered by (comparator, id):
// the order a stable sort of records in ascending id order gives.
function lowerBound<T extends Listable>(xs: readonly T[], rec: T, compare: (a: T, b: T) => number): number {
  return partitionPoint(xs.length, (i) => (compare(xs[i], rec) || xs[i].id - rec.id) < 0);
}

// Takes the arrays over from `prev` and patches them for the records of `ids`.
function patched<T extends Listable>(prev: Kept<T>, source: ListSource<T>, ids: readonly number[]): Kept<T> {
  const version = ++prev.shared.version;
  const { sortKey, filter, needle } = prev;
  const compare = COMPARATORS[sortKey] as (a: T, b: T) => number;
  const { sorted, sortedText, listed, listedText } = prev;
  const shared = listed === sorted;
  const { sectionId, nurKritische } = filter;
  for (const id of ids) {
    const before = prev.source.get(id);
    const after = source.get(id);
    if (before === after) continue;
    const text = after && searchText(after);
    const stays = before !== undefined && after !== undefined && compare(before, after) === 0;
    const was = before === undefined ? -1 : lowerBound(sorted, before, compare);
    if (before !== undefined && sorted[was] !== before) return fresh(source, sortKey, filter);
    const listedBefore = before !== undefined && passes(before, sectionId, nurKritische, needle, sortedText[was]);
    const listedAfter = after !== undefined && passes(after, sectionId, nurKritische, needle, text);
    if (!shared) {
      const at = listedBefore ? lowerBound(listed, before!, compare) : -1;
      if (listedBefore && listed[at] !== before) return fresh(source, sortKey, filter);
      if (listedBefore && listedAfter && stays) {
        listed[at] = after!;
        listedText[at] = text;
      } else {
        if (listedBefore) {
          listed.splice(at, 1);
          listedText.splice(at, 1);
        }
        if (listedAfter) {
          const to = lowerBound(listed, after!, compare);
          listed.splice(to, 0, after!);
          listedText.splice(to, 0, text);
        }
      }
    }
    if (stays) {
      sorted[was] = after!;
      sortedText[was] = text;
    } else {
      if (before !== undefined) {
        sorted.splice(was, 1);
        sortedText.splice(was, 1);
      }
      if (after !== undefined) {
        const to = lowerBound(sorted, after, compare);
        sorted.splice(to, 0, after);
        sortedText.splice(to, 0, text);
      }
    }
  }
  return { ...prev, source, version };
}

// The listed records for a new filter over the same sorted records: a search
// text that extends the last one (the other filters unchanged) only narrows
// what is listed; otherwise all sorted records are filtered.
function refiltered<T extends Listable>(prev: Kept<T>, filter: ArticleFilter): Kept<T> {
  const needle = needleOf(filter);
  const { sectionId, nurKritische } = filter;
  const narrowing =
    prev.listed !== prev.sorted &&
    Object.is(prev.filter.sectionId, sectionId) &&
    prev.filter.nurKritische === nurKritische &&
    needle.includes(prev.needle);
  const from = narrowing ? prev.listed : prev.sorted;
  const fromText = narrowing ? prev.listedText : prev.sortedText;
  if (sectionId === null && !nurKritische && needle === "") {
    return { ...prev, filter, needle, listed: prev.sorted, listedText: prev.sortedText };
  }
  const listed: T[] = [];
  const listedText: Array<string | undefined> = [];
  for (let i = 0; i < from.length; i++) {
    const a = from[i];
    if (sectionId !== null && a.sectionId !== sectionId) continue;
    if (nurKritische && !isCritical(a)) continue;
    let text = fromText[i];
    if (needle !== "") {
      if (text === undefined) text = fromText[i] = searchText(a);
      if (!textHas(text, needle)) continue;
    }
    listed.push(a);
    listedText.push(text);
  }
  return { ...prev, filter, needle, listed, listedText };
}

/** Prepares the search texts ahead of the first keystroke; nothing when they are there. */
export function warmSearchFields<T extends Listable>(listing: Listing<T>): void {
  const k = listing as Kept<T>;
  if (outdated(k)) return;
  for (let i = 0; i < k.sorted.length; i++) k.sortedText[i] ??= searchText(k.sorted[i]);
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
