// The store's write operations: booking a stock change, creating an article,
// finding or creating a section; plus quantity rounding and the low-stock rule.

import { getDb } from "./db";
import { currentUserName } from "./meta";
import { findSectionByNameIgnoringCase } from "./queries";
import type { Article, ArticleInput } from "./records";
import { ArticleDisplayName, SECTION_COLOURS, type MovementType } from "./vocabulary";

export const ARTICLE_NOT_FOUND = "Artikel nicht gefunden";
export const INVALID_QUANTITY = "Ungültige Menge";

/** Three decimals: halves of the double product x × 1000 go towards +∞. Zero is never -0. */
export function round3(x: number): number {
  return Math.round(x * 1000) / 1000 + 0;
}

/** The one low-stock rule: a minimum is set and the stock is at or below it. */
export function isCritical(article: Pick<Article, "menge" | "mindestbestand">): boolean {
  return article.mindestbestand != null && article.menge <= article.mindestbestand;
}

/**
 * Books a stock change on an existing article and returns the new stock. The
 * stock never goes below 0; the movement records the change that took place.
 */
export async function bookMovement(
  articleId: number,
  delta: number,
  typ: MovementType,
  notiz = "",
): Promise<number> {
  // A NaN or infinite change would be stored as the stock and spoil every figure.
  if (typeof delta !== "number" || !Number.isFinite(delta)) throw new Error(INVALID_QUANTITY);
  const von = await currentUserName();
  const db = getDb();
  return db.transaction("rw", db.articles, db.movements, async () => {
    const article = Number.isFinite(articleId) ? await db.articles.get(articleId) : undefined;
    if (!article) throw new Error(ARTICLE_NOT_FOUND);
    const neuerBestand = round3(Math.max(0, article.menge + delta));
    const effective = round3(neuerBestand - article.menge);
    await db.articles.update(article.id, { menge: neuerBestand, updatedAt: new Date() });
    await db.movements.add({
      articleId: article.id,
      label: ArticleDisplayName(article),
      einheit: article.einheit,
      delta: effective,
      neuerBestand,
      typ,
      notiz,
      von,
      createdAt: new Date(),
    });
    return neuerBestand;
  });
}

/**
 * Stores a new article with its start stock as given and returns its id; a
 * start stock above 0 gets a "neu" movement of its own (a second write).
 */
export async function createArticle(data: ArticleInput): Promise<number> {
  if (typeof data.menge !== "number" || !Number.isFinite(data.menge)) throw new Error(INVALID_QUANTITY);
  const von = await currentUserName();
  const db = getDb();
  // The database hands out id and the time stamps are ours, whatever the caller's object holds.
  const { id: _id, createdAt: _c, updatedAt: _u, ...fields } = data as ArticleInput & Partial<Article>;
  const createdAt = new Date();
  const updatedAt = new Date();
  const id = await db.articles.add({ ...fields, createdAt, updatedAt });
  if (data.menge > 0) {
    await db.movements.add({
      articleId: id,
      label: ArticleDisplayName(data),
      einheit: data.einheit,
      delta: data.menge,
      neuerBestand: data.menge,
      typ: "neu",
      notiz: "Artikel angelegt",
      von,
      createdAt: new Date(),
    });
  }
  return id;
}

// Calls run one after another, so two overlapping calls for the same new name
// make one section, not two.
let sectionQueue: Promise<unknown> = Promise.resolve();

/** Id of the section named `name` ignoring case; created with the next palette colour when missing. */
export function ensureSection(name: string): Promise<number> {
  const run = sectionQueue.then(async () => {
    const existing = await findSectionByNameIgnoringCase(name);
    if (existing) return existing.id;
    const db = getDb();
    const n = await db.sections.count();
    return db.sections.add({ name, farbe: SECTION_COLOURS[n % SECTION_COLOURS.length], createdAt: new Date() });
  });
  sectionQueue = run.catch(() => undefined);
  return run;
}
