// New records numbered by the database, and the German refusal when a table's
// key generator has handed out its last number (a profile restored from a file
// with ids at the generator's end), instead of the engine's "ConstraintError".

import type { Table } from "dexie";

const PLURALS: Readonly<Record<string, string>> = {
  sections: "Sektionen",
  articles: "Artikel",
  movements: "Bewegungen",
  inventuren: "Inventuren",
};

/** Why a table takes no new record: its numbers are used up. */
export function numbersUsedUpText(table: string): string {
  return `Es können keine neuen ${PLURALS[table] ?? table} angelegt werden: die Nummern sind aufgebraucht.`;
}

type ErrorLike = { name?: unknown; failures?: unknown };

// No index is unique, so an add without its own key meets a ConstraintError
// only when the generator has no number left; a bulk add names it per record.
function isUsedUp(error: unknown): boolean {
  const e = error as ErrorLike | null;
  if (typeof e !== "object" || e === null) return false;
  if (e.name === "ConstraintError") return true;
  return e.name === "BulkError" && Array.isArray(e.failures) && e.failures.some(isUsedUp);
}

/** Turns a used-up generator's error of `table` into the German refusal; any other error stays. */
export function numberingError(table: string, error: unknown): unknown {
  return isUsedUp(error) ? new Error(numbersUsedUpText(table)) : error;
}

/** Adds a record without key; the database numbers it. */
export async function addNumbered<T, I>(table: Table<T, number, I>, record: I): Promise<number> {
  try {
    return await table.add(record);
  } catch (error) {
    throw numberingError(table.name, error);
  }
}

/** Adds records without keys in one bulk operation, numbered in their order. */
export async function bulkAddNumbered<T, I>(table: Table<T, number, I>, records: readonly I[]): Promise<void> {
  try {
    await table.bulkAdd(records as I[]);
  } catch (error) {
    throw numberingError(table.name, error);
  }
}
