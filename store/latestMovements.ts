// The newest movements (newest first; equal times: higher id first), read once
// per window through the time index and then followed by the keys each
// committed write names: a booking adds one movement with a new id, read with
// the other followers' keys of the same write and merged in. A change to a
// movement that was there before (a restore, a clear) or one that names no
// single keys reads the newest again.

import Dexie from "dexie";
import { DATABASE_NAME, getDb, type InventoryDatabase } from "./db";
import { KeyFollower, keysOfRangeSet, readKeysTogether, sameRecord } from "./liveList";
import type { Movement } from "./records";

/** A followed list; `current()` is undefined until the first read delivered. */
export interface LiveMovements {
  current(): readonly Movement[] | undefined;
  /** Calls `listener` after every new list; returns the unsubscribe. */
  subscribe(listener: () => void): () => void;
}

const newestFirst = (a: Movement, b: Movement) => b.createdAt.getTime() - a.createdAt.getTime() || b.id - a.id;

class LatestMovements extends KeyFollower implements LiveMovements {
  private value: readonly Movement[] | undefined;
  // Every id up to `maxId` was in the table when the list was last read whole.
  private maxId = 0;

  constructor(
    readonly db: InventoryDatabase,
    readonly limit: number,
  ) {
    super();
  }

  current(): readonly Movement[] | undefined {
    this.start();
    return this.value;
  }

  // The newest and the highest id in one read, so a booking that lands
  // meanwhile is either in both or in neither.
  protected async readWhole() {
    const movements = this.db.movements;
    const [rows, last] = await this.db.transaction("r", movements, () =>
      Promise.all([movements.orderBy("createdAt").reverse().limit(this.limit).toArray(), movements.orderBy(":id").lastKey()]),
    );
    this.maxId = typeof last === "number" ? last : 0;
    this.publish(rows);
  }

  protected async readKeys(changed: number[]) {
    if (changed.some((k) => k <= this.maxId)) return this.readWhole();
    const rows = await readKeysTogether(this.db, this.db.movements, changed);
    if (rows.some((m) => m === undefined)) return this.readWhole();
    for (const k of changed) if (k > this.maxId) this.maxId = k;
    const merged = [...(this.value ?? []), ...(rows as Movement[])].sort(newestFirst).slice(0, this.limit);
    this.publish(merged);
  }

  // Movements that did not change keep their objects.
  private publish(rows: readonly Movement[]) {
    const before = this.value ?? [];
    const next = rows.map((m) => before.find((b) => b.id === m.id && sameRecord(b, m)) ?? m);
    if (this.value && next.length === before.length && next.every((m, i) => m === before[i])) return;
    this.value = next;
    this.notify();
  }
}

const followed = new Map<number, LatestMovements>();

const MOVEMENTS_PART = `idb://${DATABASE_NAME}/movements/`;

Dexie.on("storagemutated", (parts: Record<string, unknown>) => {
  for (const list of followed.values()) {
    if ("all" in parts) list.changed("all");
    else if (MOVEMENTS_PART in parts) list.changed(keysOfRangeSet(parts[MOVEMENTS_PART]));
  }
});

/** The `limit` newest movements, newest first (equal times: higher id first), following every write. */
export function liveLatestMovements(limit: number): LiveMovements {
  const db = getDb();
  let list = followed.get(limit);
  if (list?.db !== db) {
    list?.stop();
    list = new LatestMovements(db, limit);
    followed.set(limit, list);
  }
  return list;
}
