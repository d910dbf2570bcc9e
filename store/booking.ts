// The store's write operations: booking a stock change, creating, updating and
// deleting an article, finding or creating a section; plus the quantity rules
// every page shares (rounding, the range a quantity may take, the stock a
// booking leaves, the low-stock rule, stock value and refill quantity).

import { getDb, type InventoryDatabase } from "./db";
import { userNameIn } from "./meta";
import { addNumbered } from "./numbering";
import type { Article, ArticleInput, ArticleMasterData, Movement } from "./records";
import { ArticleDisplayName, SECTION_COLOURS, type MovementType } from "./vocabulary";

export const ARTICLE_NOT_FOUND = "Artikel nicht gefunden";
export const INVALID_QUANTITY = "Ungültige Menge";

/** Largest magnitude `round3` rounds exactly: x × 1000 stays within the doubles' whole numbers. */
export const MAX_QUANTITY = 2 ** 53 / 1000;

/** Three decimals: halves of the double product x × 1000 go towards +∞. Zero is never -0. */
export function round3(x: number): number {
  return Math.round(x * 1000) / 1000 + 0;
}

/** A finite number `round3` holds exactly; anything else must not reach a table. */
export function isStorableQuantity(x: unknown): x is number {
  return typeof x === "number" && Number.isFinite(x) && Math.abs(x) <= MAX_QUANTITY;
}

/** The stock a booking of `delta` leaves: never below 0, three decimals. */
export function stockAfterBooking(menge: number, delta: number): number {
  return round3(Math.max(0, menge + delta));
}

/** The one low-stock rule: a minimum is set and the stock is at or below it. */
export function isCritical(article: Pick<Article, "menge" | "mindestbestand">): boolean {
  return article.mindestbestand != null && article.menge <= article.mindestbestand;
}

/** Stock value of one article; a missing purchase price counts as 0. Not rounded. */
export function stockValue(article: Pick<Article, "menge" | "ekPreis">): number {
  return article.menge * (article.ekPreis ?? 0);
}

/** Refill to twice the minimum (none counts as 0) minus the stock, never below 0; not rounded. */
export function reorderQuantity(article: Pick<Article, "menge" | "mindestbestand">): number {
  const q = 2 * (article.mindestbestand ?? 0) - article.menge;
  return q > 0 ? q : 0;
}

const OPTIONAL_NUMBERS = ["mindestbestand", "ekPreis", "vkPreis", "gewicht"] as const;

/** The number fields of an article record. */
export type ArticleNumberField = "menge" | (typeof OPTIONAL_NUMBERS)[number];

/** The first number field outside the exact range (a missing optional one is fine), or null. */
export function invalidNumberField(fields: Partial<Pick<Article, ArticleNumberField>>): ArticleNumberField | null {
  if ("menge" in fields && !isStorableQuantity(fields.menge)) return "menge";
  for (const k of OPTIONAL_NUMBERS) {
    const v = fields[k];
    if (v != null && !isStorableQuantity(v)) return k;
  }
  return null;
}

/** The record's number fields checked: one outside the exact range is refused, "-0" becomes 0. */
export function checkedNumbers<T extends Partial<Pick<Article, ArticleNumberField>>>(fields: T): T {
  if (invalidNumberField(fields) !== null) throw new Error(INVALID_QUANTITY);
  const out = { ...fields };
  if ("menge" in out) out.menge = (out.menge as number) + 0;
  for (const k of OPTIONAL_NUMBERS) {
    const v = out[k];
    if (v != null) out[k] = (v + 0) as T[typeof k];
  }
  return out;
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
  checkDelta(delta);
  const db = getDb();
  // Who books is read in the booking's own transaction: no transaction of its
  // own before it, and the name is the one stored when the booking is written.
  // Both reads go out together; the record read is written back whole, so the
  // database reads it once.
  return db.transaction("rw", [db.articles, db.movements, db.meta], async () => {
    const [von, article] = await Promise.all([
      userNameIn(db),
      Number.isFinite(articleId) ? db.articles.get(articleId) : undefined,
    ]);
    if (!article) throw new Error(ARTICLE_NOT_FOUND);
    const { neuerBestand, movement } = bookingOf(article, delta, typ, notiz, von);
    const updatedAt = new Date();
    await Promise.all([
      db.articles.put({ ...article, menge: neuerBestand, updatedAt }),
      addNumbered(db.movements, { ...movement, createdAt: new Date() }),
    ]);
    return neuerBestand;
  });
}

// A number beyond round3's range would be stored as ∞ or NaN and spoil every
// later figure: the change here, the new stock and the effective change in
// `bookingOf` (those two for a stock stored before quantities were checked).
function checkDelta(delta: number): void {
  if (!isStorableQuantity(delta)) throw new Error(INVALID_QUANTITY);
}

/**
 * What booking `delta` on `article` writes, for `bookMovement` and for writers
 * that book many in one transaction (a stocktake finish): the new stock and
 * the movement without its time. Refuses a figure beyond the store's range.
 */
export function bookingOf(
  article: Article,
  delta: number,
  typ: MovementType,
  notiz: string,
  von: string,
): { neuerBestand: number; movement: Omit<Movement, "id" | "createdAt"> } {
  checkDelta(delta);
  const neuerBestand = stockAfterBooking(article.menge, delta);
  const effective = round3(neuerBestand - article.menge);
  if (!isStorableQuantity(neuerBestand) || !isStorableQuantity(effective)) throw new Error(INVALID_QUANTITY);
  return {
    neuerBestand,
    movement: {
      articleId: article.id,
      label: ArticleDisplayName(article),
      einheit: article.einheit,
      delta: effective,
      neuerBestand,
      typ,
      notiz,
      von,
    },
  };
}

/** The tables the creation rules write; a caller's transaction must hold them. */
export type CreationTables = Pick<InventoryDatabase, "articles" | "movements">;
export type SectionTables = Pick<InventoryDatabase, "sections">;

/**
 * Stores a new article with its start stock as given and returns its id; a
 * start stock above 0 gets a "neu" movement of its own, in the same
 * transaction, so the journal explains every stock.
 */
export async function createArticle(data: ArticleInput): Promise<number> {
  const db = getDb();
  return db.transaction("rw", [db.articles, db.movements, db.meta], async () => addArticle(db, data, await userNameIn(db)));
}

/**
 * The body of `createArticle`, for a caller that already holds a read-write
 * transaction over `articles` and `movements` (the CSV import): checks the
 * numbers, stamps the times, adds the article and its "neu" movement.
 */
export async function addArticle(tables: CreationTables, data: ArticleInput, von: string): Promise<number> {
  // The database hands out id and the time stamps are ours, whatever the caller's object holds.
  const { id: _id, createdAt: _c, updatedAt: _u, ...given } = data as ArticleInput & Partial<Article>;
  const fields = checkedNumbers(given);
  const createdAt = new Date();
  const updatedAt = new Date();
  const id = await addNumbered(tables.articles, { ...fields, createdAt, updatedAt });
  if (fields.menge > 0) {
    await addNumbered(tables.movements, {
      articleId: id,
      label: ArticleDisplayName(fields),
      einheit: fields.einheit,
      delta: fields.menge,
      neuerBestand: fields.menge,
      typ: "neu",
      notiz: "Artikel angelegt",
      von,
      createdAt: new Date(),
    });
  }
  return id;
}

/**
 * Writes an article's master data: every given field but stock, id and
 * creation time, with a new change time. Stock and journal stay as they are.
 */
export async function updateArticle(articleId: number, data: ArticleMasterData): Promise<void> {
  const { id: _id, menge: _m, createdAt: _c, updatedAt: _u, ...given } = data as ArticleMasterData & Partial<Article>;
  const fields = checkedNumbers(given);
  const db = getDb();
  const changed = Number.isFinite(articleId) ? await db.articles.update(articleId, { ...fields, updatedAt: new Date() }) : 0;
  // Saving over a deleted article would otherwise report success and store nothing.
  if (changed === 0) throw new Error(ARTICLE_NOT_FOUND);
}

/** Deletes one article; its movements stay in the journal. A missing article is no error. */
export async function deleteArticle(articleId: number): Promise<void> {
  if (Number.isFinite(articleId)) await getDb().articles.delete(articleId);
}

/**
 * Id of the section named `name` ignoring case; created with the next palette
 * colour when missing. Look-up, count and add are one transaction, so two
 * calls for the same new name, from this window or another, make one section.
 */
export function ensureSection(name: string): Promise<number> {
  const db = getDb();
  return db.transaction("rw", db.sections, () => findOrAddSection(db, name));
}

/** The body of `ensureSection`, inside a caller's read-write transaction over `sections`. */
export async function findOrAddSection(tables: SectionTables, name: string): Promise<number> {
  const wanted = name.toLowerCase();
  const existing = await tables.sections.filter((s) => s.name.toLowerCase() === wanted).first();
  if (existing) return existing.id;
  const n = await tables.sections.count();
  return addNumbered(tables.sections, { name, farbe: SECTION_COLOURS[n % SECTION_COLOURS.length], createdAt: new Date() });
}
