// Named reads that several pages, files and the assistant share, with the
// orders they rely on.

import { getDb } from "./db";
import type { Article, Movement, Section, StocktakeRecord } from "./records";

// Locale-independent lower-casing of the whole text, no trimming.
const fold = (s: string) => s.toLowerCase();

/** First article whose number equals `nummer` exactly (lowest id), through the index. */
export function findArticleByNumber(nummer: string): Promise<Article | undefined> {
  return getDb().articles.where("artikelnummer").equals(nummer).first();
}

/** First article whose number equals `nummer` ignoring case (lowest id). */
export async function findArticleByNumberIgnoringCase(nummer: string): Promise<Article | undefined> {
  const wanted = fold(nummer);
  return getDb()
    .articles.filter((a) => fold(a.artikelnummer) === wanted)
    .first();
}

/** All articles whose number equals `nummer` ignoring case, ascending id. */
export function articlesByNumberIgnoringCase(nummer: string): Promise<Article[]> {
  const wanted = fold(nummer);
  return getDb()
    .articles.filter((a) => fold(a.artikelnummer) === wanted)
    .toArray();
}

/** First section whose name equals `name` ignoring case (lowest id). */
export function findSectionByNameIgnoringCase(name: string): Promise<Section | undefined> {
  const wanted = fold(name);
  return getDb()
    .sections.filter((s) => fold(s.name) === wanted)
    .first();
}

/** Movements of one article, ascending id. */
export function movementsOfArticle(articleId: number): Promise<Movement[]> {
  return getDb().movements.where("articleId").equals(articleId).toArray();
}

/** Movements booked strictly after `moment`, ascending time. */
export function movementsAfter(moment: Date): Promise<Movement[]> {
  return getDb().movements.where("createdAt").above(moment).toArray();
}

/** Number of movements booked strictly after `moment`. */
export function countMovementsAfter(moment: Date): Promise<number> {
  return getDb().movements.where("createdAt").above(moment).count();
}

/** Movements newest first (equal times: higher id first), all or the first `limit`. */
export function movementsNewestFirst(limit?: number): Promise<Movement[]> {
  const newestFirst = getDb().movements.orderBy("createdAt").reverse();
  return (limit === undefined ? newestFirst : newestFirst.limit(limit)).toArray();
}

/** Finished stocktakes newest first (equal times: higher id first). */
export function stocktakesNewestFirst(): Promise<StocktakeRecord[]> {
  return getDb().inventuren.orderBy("finishedAt").reverse().toArray();
}

/** Every article, ascending id. */
export function allArticles(): Promise<Article[]> {
  return getDb().articles.toArray();
}

/** Every section, ascending id. */
export function allSections(): Promise<Section[]> {
  return getDb().sections.toArray();
}

/** One article by id, or undefined when it does not exist (any more). */
export function articleById(id: number): Promise<Article | undefined> {
  return Number.isFinite(id) ? getDb().articles.get(id) : Promise.resolve(undefined);
}

/**
 * Whether an article with this id exists, settled only once the read's
 * transaction has ended, so the caller may ask the user next: a window dialog
 * stops the page, and a read still open under it would hold back every other
 * window's write to the articles until the answer.
 */
export async function articleExists(id: number): Promise<boolean> {
  if (!Number.isFinite(id)) return false;
  const db = getDb();
  return db.transaction("r", db.articles, async () => (await db.articles.get(id)) !== undefined);
}

/** Number of articles, counted by the database. */
export function countArticles(): Promise<number> {
  return getDb().articles.count();
}

/** Number of movements, counted by the database. */
export function countMovements(): Promise<number> {
  return getDb().movements.count();
}
