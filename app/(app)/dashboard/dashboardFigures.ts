// The dashboard's derived figures and addresses, computed from the records the
// page's live queries deliver.

import { isCritical, stockValue, type Article, type Section } from "@/store";

/** Local midnight of the day `now` lies in; today's movements lie strictly after it. */
export function startOfDay(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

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
