// The newest movements (newest first; equal times: higher id first), read once
// per window through the time index and then followed by the keys each
// committed write names: a booking adds one movement, read with the other
// followers' keys of the same write and merged in. A change that names no
// single keys (a clear, a restore), or one that takes a listed movement away,
// reads the newest again.

import { getDb, type InventoryDatabase } from "./db";
import { KeyFollower, readKeysTogether, sameRecord } from "./liveList";
import { onWrite } from "./writes";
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

  protected async readWhole() {
    this.publish(await this.db.movements.orderBy("createdAt").reverse().limit(this.limit).toArray());
  }

  // A changed movement takes its new place; one that is new or was below the
  // list joins it when it sorts in. Only a listed movement that is gone or
  // moved down leaves a place that a movement not held here may fill.
  protected async readKeys(changed: number[]) {
    const rows = await readKeysTogether(this.db, this.db.movements, changed);
    const held = new Map((this.value ?? []).map((m) => [m.id, m]));
    const candidates = new Map(held);
    for (let k = 0; k < changed.length; k++) {
      const before = held.get(changed[k]);
      const row = rows[k];
      if (before && (!row || newestFirst(row, before) > 0)) return this.readWhole();
      if (row) candidates.set(row.id, row);
    }
    this.publish([...candidates.values()].sort(newestFirst).slice(0, this.limit));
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

onWrite((write) => {
  const keys = write.keys("movements");
  if (keys !== null) for (const list of followed.values()) list.changed(keys);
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
