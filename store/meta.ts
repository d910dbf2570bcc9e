// Key–value entries and who books.

import { getDb } from "./db";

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

/** Name, else e-mail of the stored account; "" when there is none. Never fails. */
export async function currentUserName(): Promise<string> {
  try {
    const wert = await getMeta(ACCOUNT_KEY);
    if (!wert) return "";
    const account: unknown = JSON.parse(wert);
    if (typeof account !== "object" || account === null) return "";
    const { name, email } = account as Record<string, unknown>;
    if (nonEmptyText(name)) return name;
    if (nonEmptyText(email)) return email;
    return "";
  } catch {
    return "";
  }
}
