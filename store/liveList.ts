// The window's one in-memory copy of the articles and the sections, read whole
// once and then kept up to date by the keys each committed write names: the
// database library reports the changed primary keys of every write, in this
// window at commit and from other windows of the origin through its broadcast,
// and only those records are read again. Records that did not change keep
// their identity from one snapshot to the next, so a page can tell what a
// write touched by comparing references; photos stay the Blobs the database
// hands out.

import Dexie from "dexie";
import { DATABASE_NAME, getDb, type InventoryDatabase } from "./db";
import type { Article, Section } from "./records";

/** One snapshot of a table: its records in ascending id order. Never changed once handed out. */
export class RecordList<T extends { id: number }> {
  constructor(readonly all: readonly T[]) {}

  /** The record with this id, or undefined. */
  get(id: number): T | undefined {
    const i = indexOfId(this.all, id);
    return i >= 0 ? this.all[i] : undefined;
  }
}

/** A table's snapshot that follows the store; `current()` is undefined until the first read delivered. */
export interface LiveList<T extends { id: number }> {
  current(): RecordList<T> | undefined;
  /** Calls `listener` after every new snapshot; returns the unsubscribe. */
  subscribe(listener: () => void): () => void;
  /** The snapshot once every change reported so far has been read in; fails when that read fails. */
  settled(): Promise<RecordList<T>>;
}

// Binary search over records in ascending id order: the index, or -(insertion point) - 1.
function indexOfId(all: ReadonlyArray<{ id: number }>, id: number): number {
  let lo = 0;
  let hi = all.length - 1;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    const at = all[mid].id;
    if (at === id) return mid;
    if (at < id) lo = mid + 1;
    else hi = mid - 1;
  }
  return -lo - 1;
}

/** The snapshot after re-reading `keys`: `rows[i]` is the record of `keys[i]` now, undefined when it is gone. */
export function patchRecords<T extends { id: number }>(
  all: readonly T[],
  keys: readonly number[],
  rows: ReadonlyArray<T | undefined>,
): readonly T[] {
  let next: T[] | null = null;
  const added: T[] = [];
  const removed = new Set<number>();
  keys.forEach((id, k) => {
    const row = rows[k];
    const i = indexOfId(all, id);
    if (i >= 0) {
      if (row === undefined) removed.add(id);
      else if (row !== all[i]) (next ??= all.slice())[i] = row;
    } else if (row !== undefined) {
      added.push(row);
    }
  });
  if (!next && added.length === 0 && removed.size === 0) return all;
  let out: T[] = next ?? all.slice();
  if (removed.size > 0) out = out.filter((r) => !removed.has(r.id));
  if (added.length > 0) {
    // New ids are nearly always above every other: append, and sort only when not.
    const last = out.length > 0 ? out[out.length - 1].id : -Infinity;
    added.sort((a, b) => a.id - b.id);
    out.push(...added);
    if (added[0].id < last) out.sort((a, b) => a.id - b.id);
  }
  return out;
}

// The primary keys a reported range set names, or "all" when it holds a true
// range (a clear, a bulk write of 50 or more, a range delete). Range sets from
// other windows arrive as plain objects through the broadcast, so the tree
// ({ from, to, l, r }) is walked by hand.
type RangeNode = { from?: unknown; to?: unknown; l?: RangeNode | null; r?: RangeNode | null };

export function keysOfRangeSet(set: unknown): number[] | "all" {
  const keys: number[] = [];
  const stack: unknown[] = [set];
  while (stack.length > 0) {
    const node = stack.pop() as RangeNode | null | undefined;
    if (!node || typeof node !== "object" || !("from" in node)) continue;
    if (typeof node.from !== "number" || node.from !== node.to) return "all";
    keys.push(node.from);
    if (node.l) stack.push(node.l);
    if (node.r) stack.push(node.r);
  }
  return keys;
}

/**
 * What follows a table by the keys each committed write names: one read at a
 * time, in order, so a later read's records always win. A change that names no
 * single keys, and any failed read, makes the next read a whole one.
 */
export abstract class KeyFollower {
  private readonly listeners = new Set<() => void>();
  private readonly pending = new Set<number>();
  private whole = true;
  private started = false;
  private running = false;

  /** Reads everything anew. */
  protected abstract readWhole(): Promise<void>;
  /** Reads just these keys, changed since the last read. */
  protected abstract readKeys(keys: number[]): Promise<void>;
  /** After the reads have caught up with every change reported so far, or one failed. */
  protected caughtUp(_failure: { err: unknown } | null): void {}

  /** Calls `listener` after every new value; returns the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.start();
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Which records a committed write changed; "all" for a change that names no single keys. */
  changed(keys: number[] | "all"): void {
    // Until the first read starts, that read sees the change anyway.
    if (!this.started) return;
    if (keys === "all") this.whole = true;
    else for (const k of keys) this.pending.add(k);
    this.run();
  }

  protected get reading(): boolean {
    return this.running;
  }

  /** Makes the next read a whole one (now, when none runs). */
  protected readWholeNext(): void {
    this.whole = true;
    this.run();
  }

  protected start(): void {
    if (this.started) return;
    this.started = true;
    this.run();
  }

  protected notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private run() {
    if (this.running) return;
    this.running = true;
    void (async () => {
      let failure: { err: unknown } | null = null;
      try {
        while (this.whole || this.pending.size > 0) {
          if (this.whole) {
            this.whole = false;
            this.pending.clear();
            await this.readWhole();
          } else {
            const keys = [...this.pending];
            this.pending.clear();
            await this.readKeys(keys);
          }
        }
      } catch (err) {
        // The last value stays; the next change reads everything again.
        this.whole = true;
        this.pending.clear();
        failure = { err };
      } finally {
        this.running = false;
      }
      this.caughtUp(failure);
    })();
  }
}

class FollowedTable<T extends { id: number }> extends KeyFollower implements LiveList<T> {
  private snapshot: RecordList<T> | undefined;
  private waiting: Array<{ resolve: (list: RecordList<T>) => void; reject: (err: unknown) => void }> = [];

  constructor(
    private readonly read: {
      whole: () => Promise<T[]>;
      keys: (keys: number[]) => Promise<Array<T | undefined>>;
    },
  ) {
    super();
  }

  current(): RecordList<T> | undefined {
    this.start();
    return this.snapshot;
  }

  settled(): Promise<RecordList<T>> {
    this.start();
    if (!this.reading && this.snapshot) return Promise.resolve(this.snapshot);
    return new Promise((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      // A read that failed before waits for the next change; this call reads now.
      if (!this.reading) this.readWholeNext();
    });
  }

  protected async readWhole() {
    this.publish(await this.read.whole());
  }

  protected async readKeys(keys: number[]) {
    const rows = await this.read.keys(keys);
    this.publish(patchRecords(this.snapshot?.all ?? [], keys, rows));
  }

  protected caughtUp(failure: { err: unknown } | null) {
    const waiting = this.waiting;
    this.waiting = [];
    for (const w of waiting) {
      if (failure || !this.snapshot) w.reject(failure?.err);
      else w.resolve(this.snapshot);
    }
  }

  private publish(all: readonly T[]) {
    if (this.snapshot && this.snapshot.all === all) return;
    this.snapshot = new RecordList(all);
    this.notify();
  }
}

function followTable<T extends { id: number }>(table: Dexie.Table<T, number>): FollowedTable<T> {
  return new FollowedTable<T>({ whole: () => table.toArray(), keys: (keys) => table.bulkGet(keys) });
}

// The lists of the database they follow; made anew when the database is (tests).
let lists: { db: InventoryDatabase; articles: FollowedTable<Article>; sections: FollowedTable<Section> } | null = null;

function listsOfDb() {
  const db = getDb();
  if (lists?.db !== db) {
    lists = {
      db,
      articles: followTable(db.articles as unknown as Dexie.Table<Article, number>),
      sections: followTable(db.sections as unknown as Dexie.Table<Section, number>),
    };
  }
  return lists;
}

const PART = (table: string) => `idb://${DATABASE_NAME}/${table}/`;

Dexie.on("storagemutated", (parts: Record<string, unknown>) => {
  if (!lists) return;
  // A page restored from the back-forward cache hears of every table at once.
  const everything = "all" in parts;
  for (const [table, list] of [
    ["articles", lists.articles],
    ["sections", lists.sections],
  ] as const) {
    if (everything) list.changed("all");
    else if (PART(table) in parts) list.changed(keysOfRangeSet(parts[PART(table)]));
  }
});

/** All articles, ascending id, kept in memory and following every write. */
export function liveArticles(): LiveList<Article> {
  return listsOfDb().articles;
}

/** All sections, ascending id, kept in memory and following every write. */
export function liveSections(): LiveList<Section> {
  return listsOfDb().sections;
}
