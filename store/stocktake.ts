// The stocktake: the running one kept whole in window storage, and the finish
// that books every difference and keeps the finished stocktake as a record.

import { getDb } from "./db";
import { INVALID_QUANTITY, allArticles, bookMovement, isStorableQuantity } from "./index";
import { buildStocktakePositions, stocktakeTotals, type CountedPosition, type StocktakeCounts } from "./stocktakePositions";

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

export function newRunningStocktake(now: Date = new Date()): RunningStocktake {
  return { startedAt: now.toISOString(), counts: {} };
}

/** The positions a finish would book now, against the stocks as stored at this moment. */
export async function stocktakePositionsNow(counts: StocktakeCounts): Promise<CountedPosition[]> {
  return buildStocktakePositions(await allArticles(), counts);
}

/**
 * Books every position with a difference, one booking after the other, then
 * adds the finished stocktake and removes the running one. A failed booking
 * stops the finish before the record: bookings made so far stay, and positions
 * built anew against the corrected stocks have no difference there, so a second
 * finish never books one twice. A position holding a number the store cannot
 * keep exactly refuses the whole finish before its first booking. Returns the
 * new record's id.
 */
export async function finishStocktake(
  running: RunningStocktake,
  positions: readonly CountedPosition[],
  storage: KeyValueStorage = windowStorage(),
): Promise<number> {
  // A count beyond what the store holds exactly is refused before anything is booked.
  for (const { position: p } of positions) {
    if (![p.soll, p.ist, p.diff, p.wertdiff].every(isStorableQuantity)) throw new Error(INVALID_QUANTITY);
  }
  for (const { articleId, position } of positions) {
    if (position.diff !== 0) await bookMovement(articleId, position.diff, "inventur", "Inventur");
  }
  const positionen = positions.map((p) => p.position);
  const id = await getDb().inventuren.add({
    startedAt: new Date(running.startedAt),
    finishedAt: new Date(),
    positionen,
    ...stocktakeTotals(positionen),
  });
  clearRunningStocktake(storage);
  return id;
}
