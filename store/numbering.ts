// New records numbered by the database, never above the largest id a restore
// takes, so every backup the program writes restores; and the German refusal
// when a table's numbers are used up, instead of an id the restore would
// refuse or the engine's "ConstraintError".

import Dexie, { type Table } from "dexie";

/**
 * Largest id a table hands out and a restore takes. The key generator would
 * go on to 2^53; stopping at 2^52 leaves every id the program writes within
 * what its own restore reads back.
 */
export const MAX_RESTORED_ID = 2 ** 52;

const PLURALS: Readonly<Record<string, string>> = {
  sections: "Sektionen",
  articles: "Artikel",
  movements: "Bewegungen",
  inventuren: "Inventuren",
  photos: "Fotos",
};

/** Why a table takes no new record: its numbers are used up. */
export function numbersUsedUpText(table: string): string {
  return `Es können keine neuen ${PLURALS[table] ?? table} angelegt werden: die Nummern sind aufgebraucht.`;
}

type ErrorLike = { name?: unknown; failuresByPos?: unknown };

// No index is unique, so a record added without its own key meets a
// ConstraintError only when the engine's generator has no number left; a bulk
// add names the failing records by position, and a record that brought its
// own key (a restore's) fails so only for a key taken twice.
function isUsedUp(error: unknown, records: readonly unknown[], keyPath: string): boolean {
  const e = error as ErrorLike | null;
  if (typeof e !== "object" || e === null) return false;
  if (e.name === "ConstraintError") return true;
  if (e.name !== "BulkError" || typeof e.failuresByPos !== "object" || e.failuresByPos === null) return false;
  return Object.entries(e.failuresByPos).some(
    ([pos, failure]) => (failure as ErrorLike | null)?.name === "ConstraintError" && ownKey(records[Number(pos)], keyPath) == null,
  );
}

const ownKey = (record: unknown, keyPath: string): unknown =>
  typeof record === "object" && record !== null ? (record as Record<string, unknown>)[keyPath] : undefined;

const keyPathOf = (table: Table): string => String(table.schema.primKey.keyPath);

// The write that numbered past the limit is undone as a whole: its transaction
// is aborted here, so a caller that catches the error stores nothing either,
// and the engine puts the generator back where it stood before.
function refuseUsedUp(table: Table): never {
  try {
    Dexie.currentTransaction?.abort();
  } catch {
    // Already ending; the error below fails it all the same.
  }
  throw new Error(numbersUsedUpText(table.name));
}

// Every numbered add runs inside a read-write transaction that fails with it:
// the caller's, or one of its own.
function inWrite<R>(table: Table, body: () => Promise<R>): Promise<R> {
  const current = Dexie.currentTransaction;
  if (current !== null && current.db === table.db) return body();
  return table.db.transaction("rw", table, body);
}

/** Adds a record without key; the database numbers it. Refused in German where the numbers are used up. */
export function addNumbered<T, I>(table: Table<T, number, I>, record: I): Promise<number> {
  return inWrite(table, async () => {
    let key: number;
    try {
      key = await table.add(record);
    } catch (error) {
      if (isUsedUp(error, [record], keyPathOf(table))) refuseUsedUp(table);
      throw error;
    }
    if (key > MAX_RESTORED_ID) refuseUsedUp(table);
    return key;
  });
}

/**
 * Adds records in one bulk operation, in their order: those without key are
 * numbered by the database, those with one (a restore's) keep it. Refused in
 * German, all of them, where the numbers are used up; any other failure is
 * the engine's, as it came.
 */
export function bulkAddNumbered<T, I>(table: Table<T, number, I>, records: readonly I[]): Promise<void> {
  return inWrite(table, async () => {
    const keyPath = keyPathOf(table);
    let keys: number[];
    try {
      keys = await table.bulkAdd(records as I[], { allKeys: true });
    } catch (error) {
      if (isUsedUp(error, records, keyPath)) refuseUsedUp(table);
      throw error;
    }
    if (keys.some((key, i) => key > MAX_RESTORED_ID && ownKey(records[i], keyPath) == null)) refuseUsedUp(table);
  });
}
