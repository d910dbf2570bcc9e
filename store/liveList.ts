// The window's one in-memory copy of the articles and the sections, read whole
// once and then kept up to date by the keys each committed write names: the
// database library reports the changed primary keys of every write, in this
// window at commit and from other windows of the origin through its broadcast,
// and only those records are read again, together with what the other
// followers read for the same write. Records that did not change keep their
// identity from one snapshot to the next, also across a whole read, so a page
// can tell what a write touched by comparing references. A failed read, and a
// time in which the window may have missed a write (hidden, frozen), make the
// lists read again before they are used.

import Dexie from "dexie";
import { getDb, type InventoryDatabase } from "./db";
import type { Article, Section } from "./records";
import { onWrite } from "./writes";

export { keysOfRangeSet } from "./writes";

/** What one snapshot holds other than the snapshot before it. */
export interface RecordChange<T extends { id: number }> {
  from: RecordList<T>;
  /** The ids whose records were added, replaced or removed; every other record is the same object in both. */
  ids: readonly number[];
}

/** One snapshot of a table: its records in ascending id order. Never changed once handed out. */
export class RecordList<T extends { id: number }> {
  private link: RecordChange<T> | null;

  constructor(
    readonly all: readonly T[],
    changed: RecordChange<T> | null = null,
  ) {
    this.link = changed;
  }

  /**
   * How this snapshot differs from the one before, when known: a consumer that
   * derived its values from `changed.from` updates them for `changed.ids`
   * alone. Null after a whole read, whose unchanged records still keep their
   * objects, and once a newer snapshot followed this one.
   */
  get changed(): RecordChange<T> | null {
    return this.link;
  }

  /** Lets go of the snapshot before, so that a chain of snapshots never holds more than two tables. */
  forgetChange(): void {
    this.link = null;
  }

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
      else if (row !== all[i] && !sameRecord(row, all[i])) (next ??= all.slice())[i] = row;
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

/**
 * Whether two stored records hold the same: equal values field by field, dates
 * by their time. A photo read again is a new Blob each time, so two photos are
 * taken as the same when size and type agree; every writer that changes a
 * photo also sets the article's `updatedAt`.
 */
export function sameRecord(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (a instanceof Date || b instanceof Date) return a instanceof Date && b instanceof Date && Object.is(a.getTime(), b.getTime());
  if (typeof Blob !== "undefined" && (a instanceof Blob || b instanceof Blob)) {
    return a instanceof Blob && b instanceof Blob && a.size === b.size && a.type === b.type;
  }
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  if (ka.length !== Object.keys(b).length) return false;
  for (const k of ka) {
    if (!Object.hasOwn(b, k) || !sameRecord((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k])) return false;
  }
  return true;
}

/** `fresh` (ascending id), with each record that did not change replaced by the object `before` holds for it. */
export function keepUnchanged<T extends { id: number }>(before: readonly T[], fresh: readonly T[]): readonly T[] {
  const out = new Array<T>(fresh.length);
  let same = fresh.length === before.length;
  let i = 0;
  for (let k = 0; k < fresh.length; k++) {
    const row = fresh[k];
    while (i < before.length && before[i].id < row.id) i++;
    out[k] = i < before.length && before[i].id === row.id && sameRecord(before[i], row) ? before[i] : row;
    if (out[k] !== before[k]) same = false;
  }
  return same ? before : out;
}

// Keyed reads asked for in the same task share one read transaction: a write
// names keys of several tables, and each follower reading on its own would
// queue one transaction each beside the next write. The same key asked twice
// is read once; its record is then shared, which is safe as records are never
// changed once read.
type AnyTable = Dexie.Table<unknown, number>;
type KeyAsk = { table: AnyTable; keys: number[]; resolve: (rows: unknown[]) => void; reject: (err: unknown) => void };
const keyAsks = new Map<Dexie, KeyAsk[]>();

/** The records of `keys` in `table` (undefined where there is none), read together with the other keyed reads of this task. */
export function readKeysTogether<T>(
  db: Dexie,
  table: Dexie.Table<T, number, any>,
  keys: readonly number[],
): Promise<Array<T | undefined>> {
  return new Promise((resolve, reject) => {
    let asks = keyAsks.get(db);
    if (!asks) {
      keyAsks.set(db, (asks = []));
      queueMicrotask(() => readAsked(db));
    }
    asks.push({ table: table as unknown as AnyTable, keys: [...keys], resolve: resolve as (rows: unknown[]) => void, reject });
  });
}

function readAsked(db: Dexie) {
  const asks = keyAsks.get(db) ?? [];
  keyAsks.delete(db);
  const wanted = new Map<AnyTable, Set<number>>();
  for (const a of asks) {
    const set = wanted.get(a.table) ?? new Set<number>();
    a.keys.forEach((k) => set.add(k));
    wanted.set(a.table, set);
  }
  let native: IDBDatabase | null = null;
  try {
    native = db.isOpen() ? db.backendDB() : null;
  } catch {
    native = null;
  }
  (native ? readNative(native, wanted) : readThroughLibrary(db, wanted)).then(
    (found) => {
      for (const a of asks) a.resolve(a.keys.map((k) => found.get(a.table)!.get(k)));
    },
    (err) => asks.forEach((a) => a.reject(err)),
  );
}

type Found = Map<AnyTable, Map<number, unknown>>;

// A handful of gets in one native transaction: the library's own transaction
// costs several times the script of the gets themselves, beside every write.
function readNative(native: IDBDatabase, wanted: Map<AnyTable, Set<number>>): Promise<Found> {
  return new Promise((resolve, reject) => {
    const found: Found = new Map();
    const tx = native.transaction([...new Set([...wanted.keys()].map((t) => t.name))], "readonly");
    for (const [table, keys] of wanted) {
      const store = tx.objectStore(table.name);
      const rows = new Map<number, unknown>();
      found.set(table, rows);
      for (const k of keys) {
        const request = store.get(k);
        request.onsuccess = () => rows.set(k, request.result);
      }
    }
    tx.oncomplete = () => resolve(found);
    tx.onabort = () => reject(tx.error ?? new DOMException("Die Leseoperation wurde abgebrochen.", "AbortError"));
  });
}

function readThroughLibrary(db: Dexie, wanted: Map<AnyTable, Set<number>>): Promise<Found> {
  const tables = [...wanted.keys()];
  return Dexie.ignoreTransaction(() =>
    db.transaction("r", [...new Set(tables.map((t) => t.name))], () =>
      Promise.all(
        tables.map(async (t) => {
          const keys = [...wanted.get(t)!];
          const rows = await t.bulkGet(keys);
          return [t, new Map(keys.map((k, i) => [k, rows[i]]))] as const;
        }),
      ),
    ),
  ).then((pairs) => new Map(pairs));
}

// Every follower that has started, so that a time in which writes may have gone
// unheard reaches all of them (see the window's events at the end).
const startedFollowers = new Set<KeyFollower>();

/**
 * What follows a table by the keys each committed write names: one read at a
 * time, in order, so a later read's records always win. A change that names no
 * single keys makes the next read a whole one; so does a failed read, which
 * then runs at the next use (a read of the value, a subscription, a wait for
 * it). After a time in which this window may have missed a write (it was
 * hidden, frozen or restored) the value is checked again: at once while
 * someone listens, else at the next use.
 */
export abstract class KeyFollower {
  private readonly listeners = new Set<() => void>();
  private readonly pending = new Set<number>();
  private whole = true;
  private unchecked = false;
  private started = false;
  private stopped = false;
  private running = false;

  /** Reads everything anew. */
  protected abstract readWhole(): Promise<void>;
  /** Reads just these keys, changed since the last read. */
  protected abstract readKeys(keys: number[]): Promise<void>;
  /**
   * Makes the value match the database again after writes may have gone
   * unheard: a whole read, unless a follower knows a cheaper way that is as sure.
   */
  protected recheck(): Promise<void> {
    return this.readWhole();
  }
  /** After the reads have caught up with every change reported so far, or one failed. */
  protected caughtUp(_failure: { err: unknown } | null): void {}

  /** Calls `listener` after every new value; returns the unsubscribe. */
  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    this.start();
    return () => this.listeners.delete(listener);
  }

  /** Which records a committed write changed; "all" for a change that names no single keys. */
  changed(keys: number[] | "all"): void {
    // Until the first read starts, that read sees the change anyway.
    if (!this.started || this.stopped) return;
    if (keys === "all") this.whole = true;
    else for (const k of keys) this.pending.add(k);
    this.run();
  }

  /** Writes may have happened that this window never heard of: check again now while listened to, else at the next use. */
  mayHaveMissed(): void {
    if (!this.started || this.stopped) return;
    this.unchecked = true;
    if (this.listeners.size > 0) this.run();
  }

  /** No more reads: the follower was replaced (a new database). */
  stop(): void {
    this.stopped = true;
    startedFollowers.delete(this);
  }

  protected get reading(): boolean {
    return this.running;
  }

  /** Whether the value may lag behind what this window knows of: a read runs or is due. */
  protected get stale(): boolean {
    return this.running || this.due;
  }

  protected get listened(): boolean {
    return this.listeners.size > 0;
  }

  /** Makes the next read a whole one (now, when none runs). */
  protected readWholeNext(): void {
    this.whole = true;
    this.run();
  }

  /** Starts following at the first use; at every later one, runs a read that is due. */
  protected start(): void {
    if (this.stopped) return;
    if (!this.started) {
      this.started = true;
      startedFollowers.add(this);
    }
    if (this.due) this.run();
  }

  protected notify(): void {
    for (const listener of [...this.listeners]) listener();
  }

  private get due(): boolean {
    return this.whole || this.unchecked || this.pending.size > 0;
  }

  private run() {
    if (this.running || this.stopped) return;
    this.running = true;
    void (async () => {
      let failure: { err: unknown } | null = null;
      try {
        while (this.due && !this.stopped) {
          if (this.whole) {
            this.whole = false;
            this.unchecked = false;
            this.pending.clear();
            await this.readWhole();
          } else if (this.unchecked) {
            this.unchecked = false;
            await this.recheck();
          } else {
            const keys = [...this.pending];
            this.pending.clear();
            await this.readKeys(keys);
          }
        }
      } catch (err) {
        // The last value stays, known to be stale: the next use reads everything again.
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

// Readers of the store that keep no follower of their own (a live query).
const missedListeners = new Set<() => void>();

/** Calls `listener` whenever this window may have missed writes (it showed again, gained the focus, resumed); returns the unsubscribe. */
export function onMayHaveMissed(listener: () => void): () => void {
  missedListeners.add(listener);
  return () => missedListeners.delete(listener);
}

/** Tells every started follower, and every reader that asked, that this window may have missed writes. */
export function recheckFollowers(): void {
  for (const f of [...startedFollowers]) f.mayHaveMissed();
  for (const listener of [...missedListeners]) listener();
}

class FollowedTable<T extends { id: number }> extends KeyFollower implements LiveList<T> {
  private snapshot: RecordList<T> | undefined;
  // A restore was reported: the next whole read keeps no record's object.
  private replaced = false;
  private waiting: Array<{ resolve: (list: RecordList<T>) => void; reject: (err: unknown) => void }> = [];

  constructor(
    readonly db: InventoryDatabase,
    private readonly table: Dexie.Table<T, number>,
  ) {
    super();
  }

  current(): RecordList<T> | undefined {
    this.start();
    return this.snapshot;
  }

  settled(): Promise<RecordList<T>> {
    this.start();
    if (!this.stale && this.snapshot) return Promise.resolve(this.snapshot);
    return new Promise((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      if (!this.reading) this.readWholeNext();
    });
  }

  /** The table was replaced whole (a restore): read it again and take every record as new. */
  changedReplaced(): void {
    this.replaced = true;
    this.changed("all");
  }

  // Records that did not change keep their objects, so a whole read after a
  // bulk write or a check costs the pages only what changed. After a restore
  // equal looks prove nothing: a photo of the same size and type may differ.
  protected async readWhole() {
    const replaced = this.replaced;
    this.replaced = false;
    try {
      const fresh = await this.table.toArray();
      this.publish(replaced ? fresh : keepUnchanged(this.snapshot?.all ?? [], fresh));
    } catch (err) {
      if (replaced) this.replaced = true;
      throw err;
    }
  }

  protected async readKeys(keys: number[]) {
    const rows = await readKeysTogether<T>(this.db, this.table, keys);
    const before = this.snapshot;
    const all = patchRecords(before?.all ?? [], keys, rows);
    if (!before || before.all === all) return this.publish(all);
    // Only the keys whose record really differs: one that stored the same values kept its object.
    const next = new RecordList(all);
    const ids = keys.filter((id) => next.get(id) !== before.get(id));
    this.publish(all, { from: before, ids });
  }

  protected caughtUp(failure: { err: unknown } | null) {
    const waiting = this.waiting;
    this.waiting = [];
    for (const w of waiting) {
      if (failure || !this.snapshot) w.reject(failure?.err);
      else w.resolve(this.snapshot);
    }
  }

  private publish(all: readonly T[], changed: RecordChange<T> | null = null) {
    if (this.snapshot && this.snapshot.all === all) return;
    this.snapshot?.forgetChange();
    this.snapshot = new RecordList(all, changed);
    this.notify();
  }
}

// The lists of the database they follow; made anew when the database is (tests).
let lists: { db: InventoryDatabase; articles: FollowedTable<Article>; sections: FollowedTable<Section> } | null = null;

function listsOfDb() {
  const db = getDb();
  if (lists?.db !== db) {
    lists?.articles.stop();
    lists?.sections.stop();
    lists = {
      db,
      articles: new FollowedTable(db, db.articles as unknown as Dexie.Table<Article, number>),
      sections: new FollowedTable(db, db.sections as unknown as Dexie.Table<Section, number>),
    };
  }
  return lists;
}

onWrite((write) => {
  if (!lists) return;
  for (const [table, list] of [
    ["articles", lists.articles],
    ["sections", lists.sections],
  ] as const) {
    const keys = write.keys(table);
    if (write.replaced && keys !== null) list.changedReplaced();
    else if (keys !== null) list.changed(keys);
  }
});

// The database library hears of other windows' writes through a broadcast,
// which misses a write whose window closed before announcing it and may miss
// what arrives while this page is frozen: when the window shows again, gains
// the focus (a window beside another stays visible all along), is resumed or
// comes back from the back-forward cache, every follower checks.
if (typeof document !== "undefined" && typeof window !== "undefined") {
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "visible") recheckFollowers();
  });
  window.addEventListener("focus", recheckFollowers);
  document.addEventListener("resume", recheckFollowers);
  window.addEventListener("pageshow", (e) => {
    if (e.persisted) recheckFollowers();
  });
}

/** All articles, ascending id, kept in memory and following every write. */
export function liveArticles(): LiveList<Article> {
  return listsOfDb().articles;
}

/** All sections, ascending id, kept in memory and following every write. */
export function liveSections(): LiveList<Section> {
  return listsOfDb().sections;
}
