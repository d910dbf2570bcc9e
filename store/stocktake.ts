// The stocktake: the running one kept whole in window storage, and the finish
// that reads the counted articles, books every difference and keeps the
// finished stocktake as a record, all in one transaction.

import { getDb } from "./db";
import { addNumbered, bulkAddNumbered } from "./numbering";
import { INVALID_QUANTITY, allArticles, bookingOf, currentUserName, isStorableQuantity } from "./index";
import type { Article, Movement } from "./records";
import { buildStocktakePositions, isCounted, stocktakeTotals, type CountedPosition, type StocktakeCounts } from "./stocktakePositions";

export * from "./stocktakePositions";

export const STOCKTAKE_STORAGE_KEY = "kistenwart.inventur";

/** The stocktake in progress, as stored under `STOCKTAKE_STORAGE_KEY`. */
export interface RunningStocktake {
  /** ISO 8601, UTC, with milliseconds. */
  startedAt: string;
  counts: StocktakeCounts;
}

export type KeyValueStorage = Pick<Storage, "getItem" | "setItem" | "removeItem">;

const windowStorage = (): KeyValueStorage => window.localStorage;

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

/**
 * The stored running stocktake, or null when there is none. A text that is not
 * JSON, or JSON without a readable start time, counts as none; count entries
 * that are not texts are left out.
 */
export function readRunningStocktake(storage: KeyValueStorage = windowStorage()): RunningStocktake | null {
  const text = storage.getItem(STOCKTAKE_STORAGE_KEY);
  if (text === null) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(parsed) || typeof parsed.startedAt !== "string" || Number.isNaN(Date.parse(parsed.startedAt))) return null;
  // fromEntries defines own properties, so a key "__proto__" stays a plain entry.
  const counts = isObject(parsed.counts)
    ? Object.fromEntries(Object.entries(parsed.counts).filter((e): e is [string, string] => typeof e[1] === "string"))
    : {};
  return { startedAt: parsed.startedAt, counts };
}

const stocktakeText = (running: RunningStocktake) => JSON.stringify({ startedAt: running.startedAt, counts: running.counts });

/** Writes the whole running stocktake; throws when the storage refuses it (quota). */
export function writeRunningStocktake(running: RunningStocktake, storage: KeyValueStorage = windowStorage()): void {
  storage.setItem(STOCKTAKE_STORAGE_KEY, stocktakeText(running));
}

/**
 * Whether window storage still holds exactly this running stocktake. On a full
 * disk the desktop web view takes a write without an error, reads it back for
 * a moment and then drops it; only a later look tells.
 */
export function isRunningStocktakeStored(running: RunningStocktake, storage: KeyValueStorage = windowStorage()): boolean {
  return storage.getItem(STOCKTAKE_STORAGE_KEY) === stocktakeText(running);
}

export function clearRunningStocktake(storage: KeyValueStorage = windowStorage()): void {
  storage.removeItem(STOCKTAKE_STORAGE_KEY);
}

/** Removes the stored stocktake only when it is the one started at `startedAt`, not one begun since. */
function clearStocktakeStartedAt(startedAt: string, storage: KeyValueStorage): void {
  if (readRunningStocktake(storage)?.startedAt === startedAt) clearRunningStocktake(storage);
}

/** Id of the finished stocktake that was started at `startedAt`, if the history holds one. */
async function finishedStocktakeId(startedAt: string): Promise<number | undefined> {
  const started = Date.parse(startedAt);
  // The history is short (one record per stocktake) and has no index on the start.
  const record = await getDb()
    .inventuren.filter((r) => new Date(r.startedAt).getTime() === started)
    .first();
  return record?.id;
}

/**
 * The stored running stocktake, or null. One whose record the history already
 * holds was finished (the program ended before its key was removed): its key
 * is removed and there is none.
 */
export async function openRunningStocktake(storage: KeyValueStorage = windowStorage()): Promise<RunningStocktake | null> {
  const running = readRunningStocktake(storage);
  if (running === null) return null;
  if ((await finishedStocktakeId(running.startedAt)) === undefined) return running;
  clearStocktakeStartedAt(running.startedAt, storage);
  return null;
}

export function newRunningStocktake(now: Date = new Date()): RunningStocktake {
  return { startedAt: now.toISOString(), counts: {} };
}

/**
 * The positions a finish would book now, against the stocks as stored at this
 * moment. Resolves only once its read's transaction has ended: a question the
 * caller asks next blocks the page, and a transaction left open under it would
 * hold back every other window's write to the articles until it is answered.
 */
export async function stocktakePositionsNow(counts: StocktakeCounts): Promise<CountedPosition[]> {
  const articles = await allArticles();
  await new Promise((resolve) => setTimeout(resolve, 0));
  return buildStocktakePositions(articles, counts);
}

/** Raised by a finish that finds no counted article it could book (all deleted since the count). */
export const NOTHING_COUNTED = "Es wurde noch kein Artikel gezählt.";

// Ids of the counted entries, ascending; a key that is no article id's decimal text names no article.
function countedIds(counts: StocktakeCounts): number[] {
  const ids: number[] = [];
  for (const [key, entry] of Object.entries(counts)) {
    const id = Number(key);
    if (isCounted(entry) && Number.isSafeInteger(id) && id > 0 && String(id) === key) ids.push(id);
  }
  return ids.sort((a, b) => a - b);
}

/**
 * Builds the positions against the stocks as they are inside its own
 * transaction, books every position with a difference and adds the finished
 * stocktake, all in that one transaction: a booking from another window lands
 * wholly before or after it, never between the read and the write, and a
 * failure or a killed program leaves either all of it or nothing, the
 * stocktake still running. Then the running stocktake is removed, unless one
 * begun since has taken its place. A stocktake the history already holds is
 * not booked again. Returns the record's id.
 */
export async function finishStocktake(running: RunningStocktake, storage: KeyValueStorage = windowStorage()): Promise<number> {
  const von = await currentUserName();
  const db = getDb();
  const ids = countedIds(running.counts);
  const id = await db.transaction("rw", [db.articles, db.movements, db.inventuren], async () => {
    const finished = await finishedStocktakeId(running.startedAt);
    if (finished !== undefined) return finished;
    // Articles deleted since their count are left out, as in the count view.
    const counted = (await db.articles.bulkGet(ids)).filter((a): a is Article => a !== undefined);
    const positions = buildStocktakePositions(counted, running.counts);
    if (positions.length === 0) throw new Error(NOTHING_COUNTED);
    for (const { position: p } of positions) {
      if (![p.soll, p.ist, p.diff, p.wertdiff].every(isStorableQuantity)) throw new Error(INVALID_QUANTITY);
    }
    // The bookings of bookMovement, one per position with a difference, in
    // position order, written in bulk: one wait for the database instead of
    // four per booking. Each sets the stock to the counted quantity.
    const articles = new Map(counted.map((a) => [a.id, a]));
    const changed: Article[] = [];
    const movements: Array<Omit<Movement, "id">> = [];
    for (const { articleId, position } of positions) {
      if (position.diff === 0) continue;
      const article = articles.get(articleId)!;
      const { neuerBestand, movement } = bookingOf(article, position.diff, "inventur", "Inventur", von);
      changed.push({ ...article, menge: neuerBestand, updatedAt: new Date() });
      movements.push({ ...movement, createdAt: new Date() });
    }
    await db.articles.bulkPut(changed);
    await bulkAddNumbered(db.movements, movements as Movement[]);
    const positionen = positions.map((p) => p.position);
    return addNumbered(db.inventuren, {
      startedAt: new Date(running.startedAt),
      finishedAt: new Date(),
      positionen,
      ...stocktakeTotals(positionen),
    });
  });
  clearStocktakeStartedAt(running.startedAt, storage);
  return id;
}
