// Key–value entries and who books. The booking person is read from the
// database every time, inside the writer's own transaction where there is one,
// so no copy of it can lag behind a change made in another window.

import { getDb, type InventoryDatabase } from "./db";

export const ACCOUNT_KEY = "konto";

/** The table `userNameIn` reads; a caller's transaction must hold it. */
export type MetaTables = Pick<InventoryDatabase, "meta">;

/** The entry's text; null when the key has no entry. */
export async function getMeta(key: string): Promise<string | null> {
  const entry = await getDb().meta.get(key);
  return entry?.wert ?? null;
}

export async function setMeta(key: string, wert: string): Promise<void> {
  await getDb().meta.put({ key, wert });
}

const nonEmptyText = (v: unknown): v is string => typeof v === "string" && v !== "";

function nameOfAccount(wert: string | null | undefined): string {
  if (!wert) return "";
  const account: unknown = JSON.parse(wert);
  if (typeof account !== "object" || account === null) return "";
  const { name, email } = account as Record<string, unknown>;
  if (nonEmptyText(name)) return name;
  if (nonEmptyText(email)) return email;
  return "";
}

/**
 * Name, else e-mail of the stored account; "" when there is none. Never fails:
 * a failed read is caught, so inside a caller's transaction it neither stops
 * nor undoes the caller's writes.
 */
export async function userNameIn(tables: MetaTables): Promise<string> {
  try {
    return nameOfAccount((await tables.meta.get(ACCOUNT_KEY))?.wert);
  } catch {
    return "";
  }
}

/** `userNameIn` as a read of its own, for writers that ask before their transaction. */
export function currentUserName(): Promise<string> {
  return userNameIn(getDb());
}
