// Key–value entries and who books. The booking person is kept in memory and
// read again after any write to `meta`, in this window or another one.

import Dexie from "dexie";
import { DATABASE_NAME, getDb, type InventoryDatabase } from "./db";

export const ACCOUNT_KEY = "konto";

/** The entry's text; null when the key has no entry. */
export async function getMeta(key: string): Promise<string | null> {
  const entry = await getDb().meta.get(key);
  return entry?.wert ?? null;
}

export async function setMeta(key: string, wert: string): Promise<void> {
  await getDb().meta.put({ key, wert });
}

const nonEmptyText = (v: unknown): v is string => typeof v === "string" && v !== "";

function nameOfAccount(wert: string | null): string {
  if (!wert) return "";
  const account: unknown = JSON.parse(wert);
  if (typeof account !== "object" || account === null) return "";
  const { name, email } = account as Record<string, unknown>;
  if (nonEmptyText(name)) return name;
  if (nonEmptyText(email)) return email;
  return "";
}

// The last read of the account, for the database it was read from. Dropped on
// every committed write to `meta`: the database library reports those of this
// window at commit, before the writer's await returns, and those of other
// windows of the origin through its broadcast.
let known: { db: InventoryDatabase; name: Promise<string> } | null = null;

const META_PARTS = `idb://${DATABASE_NAME}/meta/`;

Dexie.on("storagemutated", (parts: Record<string, unknown>) => {
  if (known && Object.keys(parts).some((p) => p.startsWith(META_PARTS))) known = null;
});

/** Name, else e-mail of the stored account; "" when there is none. Never fails. */
export function currentUserName(): Promise<string> {
  const db = getDb();
  if (known?.db === db) return known.name;
  const entry: NonNullable<typeof known> = { db, name: Promise.resolve("") };
  entry.name = getMeta(ACCOUNT_KEY).then(
    (wert) => {
      try {
        return nameOfAccount(wert);
      } catch {
        return "";
      }
    },
    () => {
      // A failed read is not kept: the next booking reads again.
      if (known === entry) known = null;
      return "";
    },
  );
  known = entry;
  return entry.name;
}
