// What the stocktaking page shows for its data: the status of one count row,
// the listed articles per section, and the texts of progress and confirm dialog.

import type { RowRange } from "@/shared/rowWindow";
import { compareGermanNumeric } from "@/shared/sort";
import { formatMoney, formatNumber } from "@/shared/format";
import { isCounted, progressPercent, rowDifference, type Article, type Section } from "@/store";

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
