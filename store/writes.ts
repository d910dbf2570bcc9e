// What a committed write changed, per table, for every follower of the store:
// the database library reports each write's parts (in this window at commit,
// from other windows of the origin through its broadcast), and this is the one
// place that turns them into the primary keys of each table. A restore also
// names a mark in `meta`, which every window hears of with the write itself:
// after it, records that look the same may not be (a photo of the same size).

import Dexie from "dexie";
import { DATABASE_NAME, type InventoryDatabase } from "./db";

/** The tables followers follow by their numeric keys. */
export type FollowedTableName = "articles" | "sections" | "movements";

/** The keys a write changed in one table; "all" for a change that names no single keys. */
export type ChangedKeys = number[] | "all";

export interface Write {
  /** The keys this write changed in `table`; null when it did not touch it. */
  keys(table: FollowedTableName): ChangedKeys | null;
  /** The data tables were replaced whole (a restore): no record may be taken as unchanged by its looks. */
  readonly replaced: boolean;
}

/** The `meta` entry a restore writes in its own transaction. */
export const RESTORE_MARK_KEY = "wiederhergestellt";

// The range sets arrive as the library's trees ({ from, to, l, r }); from other
// windows as plain objects, so the tree is walked by hand.
type RangeNode = { from?: unknown; to?: unknown; l?: RangeNode | null; r?: RangeNode | null };

function* nodesOf(set: unknown): Generator<RangeNode> {
  const stack: unknown[] = [set];
  while (stack.length > 0) {
    const node = stack.pop() as RangeNode | null | undefined;
    if (!node || typeof node !== "object" || !("from" in node)) continue;
    yield node;
    if (node.l) stack.push(node.l);
    if (node.r) stack.push(node.r);
  }
}

/** The primary keys a reported range set names, or "all" when it holds a true range (a clear, a bulk write of 50 or more, a range delete). */
export function keysOfRangeSet(set: unknown): ChangedKeys {
  const keys: number[] = [];
  for (const node of nodesOf(set)) {
    if (typeof node.from !== "number" || node.from !== node.to) return "all";
    keys.push(node.from);
  }
  return keys;
}

/** Whether a reported range set may hold the text key `key`; a range of other kinds of key is taken as holding it. */
export function rangeSetHolds(set: unknown, key: string): boolean {
  for (const { from, to } of nodesOf(set)) {
    if (from === key) return true;
    if (from === to) continue;
    if (typeof from === "string" && typeof to === "string" && (key < from || key > to)) continue;
    return true;
  }
  return false;
}

const part = (table: string) => `idb://${DATABASE_NAME}/${table}/`;

/** The write that `parts` (the library's report) describe. */
export function writeOf(parts: Record<string, unknown>): Write {
  // A page restored from the back-forward cache hears of every table at once.
  const everything = "all" in parts;
  const meta = parts[part("meta")];
  return {
    keys: (table) => {
      if (everything) return "all";
      const set = parts[part(table)];
      return set === undefined ? null : keysOfRangeSet(set);
    },
    replaced: everything || (meta !== undefined && rangeSetHolds(meta, RESTORE_MARK_KEY)),
  };
}

const listeners = new Set<(write: Write) => void>();

/** Calls `listener` with every committed write of this window and of the others; returns the unsubscribe. */
export function onWrite(listener: (write: Write) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

Dexie.on("storagemutated", (parts: Record<string, unknown>) => {
  if (listeners.size === 0) return;
  const write = writeOf(parts);
  for (const listener of [...listeners]) listener(write);
});

/**
 * Inside a restore's transaction (which must hold `meta`): the mark that tells
 * every window of it. Written and taken away again, so the write names the key
 * while `meta` holds what it held.
 */
export async function markRestored(meta: InventoryDatabase["meta"]): Promise<void> {
  await meta.put({ key: RESTORE_MARK_KEY, wert: new Date().toISOString() });
  await meta.delete(RESTORE_MARK_KEY);
}
