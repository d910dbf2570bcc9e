// What the stocktaking page shows for its data: the status of one count row,
// the listed articles per section, and the texts of progress, confirm dialog
// and a failed finish.

import { writeFailureText } from "@/shared/errorText";
import type { RowRange } from "@/shared/rowWindow";
import { compareGermanNumeric } from "@/shared/sort";
import { formatMoney, formatNumber } from "@/shared/format";
import { isCounted, progressPercent, rowDifference, type Article, type RecordList, type Section } from "@/store";

export type RowStatus =
  | { kind: "take" }
  | { kind: "invalid" }
  | { kind: "match" }
  | { kind: "diff"; text: string; negative: boolean };

/** A signed quantity with its unit: "+2,5 m", "-3 Stück". */
export function signedQuantity(diff: number, einheit: string): string {
  return `${diff > 0 ? "+" : ""}${formatNumber(diff)} ${einheit}`;
}

export function rowStatus(entry: string | undefined, article: Pick<Article, "menge" | "einheit"> & Partial<Pick<Article, "ekPreis">>): RowStatus {
  if (!isCounted(entry)) return { kind: "take" };
  // A count the finish would leave out (no number, or figures beyond what the store holds) is "ungültig".
  const diff = rowDifference(entry, article.menge, article.ekPreis ?? null);
  if (diff === null) return { kind: "invalid" };
  if (diff === 0) return { kind: "match" };
  return { kind: "diff", text: signedQuantity(diff, article.einheit), negative: diff < 0 };
}

export interface ListedSection {
  section: Section;
  articles: Article[];
}

/**
 * Sections in key order with their articles that match the filter, sorted by
 * article number; sections without a listed article are left out, and so are
 * articles of no existing section.
 */
export function listedSections(sections: readonly Section[], articles: readonly Article[], filter: string): ListedSection[] {
  const q = filter.trim().toLowerCase();
  const bySection = new Map<number, Article[]>();
  for (const a of articles) {
    if (
      q &&
      !a.artikelnummer.toLowerCase().includes(q) &&
      !a.name.toLowerCase().includes(q) &&
      !a.lagerort.toLowerCase().includes(q)
    ) {
      continue;
    }
    const list = bySection.get(a.sectionId);
    if (list) list.push(a);
    else bySection.set(a.sectionId, [a]);
  }
  const out: ListedSection[] = [];
  for (const section of sections) {
    const list = bySection.get(section.id);
    if (!list) continue;
    list.sort((x, y) => compareGermanNumeric(x.artikelnummer, y.artikelnummer));
    out.push({ section, articles: list });
  }
  return out;
}

/** The listed sections for the article list `articles` and the filter. */
export interface Listing {
  sections: readonly Section[];
  articles: RecordList<Article>;
  filter: string;
  listed: readonly ListedSection[];
}

/**
 * The listing from the one before, whose unchanged records are the same
 * objects: when only records changed that keep their section and the fields
 * the filter and the order look at (a booking), each takes its old place and
 * only its section gets a new list; everything else is listed anew.
 */
export function followListing(prev: Listing | null, sections: readonly Section[], articles: RecordList<Article>, filter: string): Listing {
  if (prev && prev.sections === sections && prev.articles === articles && prev.filter === filter) return prev;
  const changes = prev && prev.sections === sections && prev.filter === filter ? changedRecords(prev.articles, articles) : null;
  if (!prev || !changes || !changes.every(([a, b]) => keepsPlace(a, b))) {
    return { sections, articles, filter, listed: listedSections(sections, articles.all, filter) };
  }
  let listed = prev.listed;
  for (const [, b] of changes) {
    const k = listed.findIndex((l) => l.section.id === b.sectionId);
    if (k < 0) continue;
    const i = listed[k].articles.findIndex((a) => a.id === b.id);
    if (i < 0) continue;
    const rows = listed[k].articles.slice();
    rows[i] = b;
    if (listed === prev.listed) listed = listed.slice();
    (listed as ListedSection[])[k] = { section: listed[k].section, articles: rows };
  }
  return { sections, articles, filter, listed };
}

const keepsPlace = (a: Article, b: Article) =>
  a.sectionId === b.sectionId && a.artikelnummer === b.artikelnummer && a.name === b.name && a.lagerort === b.lagerort;

// Pairs of (before, after) for the records that differ between two lists;
// null when records came or went. The ids a snapshot names as changed since
// the one before are all there is to look at; other lists are compared whole.
function changedRecords(before: RecordList<Article>, after: RecordList<Article>): Array<[Article, Article]> | null {
  const out: Array<[Article, Article]> = [];
  if (after.changed?.from === before) {
    for (const id of after.changed.ids) {
      const [a, b] = [before.get(id), after.get(id)];
      if (!a || !b) return null;
      if (a !== b) out.push([a, b]);
    }
    return out;
  }
  const [was, is] = [before.all, after.all];
  if (was.length !== is.length) return null;
  for (let i = 0; i < is.length; i++) {
    if (was[i] === is[i]) continue;
    if (was[i].id !== is[i].id) return null;
    out.push([was[i], is[i]]);
  }
  return out;
}

export function progressLine(counted: number, total: number): string {
  return `${counted} / ${total} gezählt (${progressPercent(counted, total)} %)`;
}

export function finishQuestion(positions: number, differenzen: number, wertdifferenz: number): string {
  return (
    `${positions} Artikel gezählt, ${differenzen} Differenz(en), Wertdifferenz ${formatMoney(wertdifferenz)}.\n` +
    "\n" +
    "Inventur abschließen und Bestände korrigieren?"
  );
}

/** A finish that failed wrote nothing; the stocktake goes on with every entry. */
export const finishFailedText = (error: unknown) =>
  `Inventur nicht abgeschlossen: ${writeFailureText(error)} Die gezählten Werte bleiben erhalten.`;

/**
 * Runs of row indexes to put into the document: the window near the viewport,
 * plus the row at `keep` (the one holding focus) wherever it lies, so that
 * scrolling away never takes the field being typed into out of the document.
 */
export function renderedRuns(range: RowRange, keep: number): Array<[number, number]> {
  const window: [number, number] = [range.first, range.last];
  if (keep < 0 || (keep >= range.first && keep < range.last)) return range.first < range.last ? [window] : [];
  const kept: [number, number] = [keep, keep + 1];
  if (range.first >= range.last) return [kept];
  // Adjacent runs are merged so no spacer of height 0 sits between them.
  if (keep === range.last) return [[range.first, keep + 1]];
  if (keep + 1 === range.first) return [[keep, range.last]];
  return keep < range.first ? [kept, window] : [window, kept];
}
