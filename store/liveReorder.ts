// The purchasing page's reorder suggestions, computed once per window and then
// followed: the articles come from the shared in-memory list, the movements of
// the 60-day window are read once and then followed by the keys each committed
// write names, and a new computation touches only the articles whose record or
// withdrawals changed. As with two counts of the tables, a computation follows
// only a write that adds or removes a movement or an article; an edited article
// waits for the next one. Movements are never changed, only added (and removed
// all at once by a clear or a restore, which read the window again).

import Dexie from "dexie";
import { DATABASE_NAME, getDb, type InventoryDatabase } from "./db";
import { KeyFollower, keysOfRangeSet, liveArticles, type LiveList, type RecordList } from "./liveList";
import type { Article, Movement, ReorderSuggestion } from "./records";
import { compareSuggestions, REORDER_WINDOW_MS, reorderSuggestionFor } from "./reorder";

/** Followed suggestions in list order. */
export interface LiveSuggestions {
  /** The last computed list; undefined until the first computation delivered. */
  current(): readonly ReorderSuggestion[] | undefined;
  /**
   * Computes anew for the records as they are now (an edited article too) and
   * calls `listener` with that list, then with every new one; returns the unsubscribe.
   */
  follow(listener: (list: readonly ReorderSuggestion[]) => void): () => void;
}

// What the window needs of one movement.
interface Held {
  id: number;
  at: number;
  articleId: number;
  /** The withdrawn quantity; null for any other type. */
  withdrawn: number | null;
}

const held = (m: Movement): Held => ({
  id: m.id,
  at: m.createdAt.getTime(),
  articleId: m.articleId,
  withdrawn: m.typ === "entnahme" ? Math.abs(m.delta) : null,
});

// The time index's order: by time, equal times by id.
const before = (a: Held, b: Held) => a.at - b.at || a.id - b.id;

function insertSorted(list: Held[], h: Held): void {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (before(list[mid], h) < 0) lo = mid + 1;
    else hi = mid;
  }
  list.splice(lo, 0, h);
}

function sameIds(a: ReadonlyArray<{ id: number }>, b: ReadonlyArray<{ id: number }>): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i].id !== b[i].id) return false;
  return true;
}

class FollowedSuggestions extends KeyFollower implements LiveSuggestions {
  private value: readonly ReorderSuggestion[] | undefined;
  // The window's movements, ascending time, all of them after `from`: those
  // of the last whole read, whose highest id is `maxId`, and those in `seen`,
  // read by their keys since. A reported key up to `maxId` was in that read.
  private window: Held[] = [];
  private from = 0;
  private maxId = 0;
  private loaded = false;
  private readonly seen = new Set<number>();
  // The window's withdrawals per article, ascending time: summed in the order a fresh read delivers them.
  private readonly withdrawals = new Map<number, Held[]>();
  // The articles the last computation used and its listed suggestions by article id.
  private used: RecordList<Article> | undefined;
  private readonly listed = new Map<number, ReorderSuggestion>();
  // Articles whose withdrawals changed since the last computation.
  private dirty: Set<number> | "all" = "all";
  // A movement or an article came or went since the last computation (or it failed).
  private due = false;
  private computing = false;
  // Computations started; the one whose result `value` holds; followers waiting for their first.
  private runs = 0;
  private valueRun = 0;
  private waiting = 0;
  // A change that named no single keys: the next whole read counts as a change.
  private forced = false;
  private unsubscribeArticles: (() => void) | null = null;

  constructor(
    readonly db: InventoryDatabase,
    private readonly articles: LiveList<Article>,
  ) {
    super();
  }

  current(): readonly ReorderSuggestion[] | undefined {
    this.followArticles();
    this.start();
    return this.value;
  }

  follow(listener: (list: readonly ReorderSuggestion[]) => void): () => void {
    // Only a computation that starts after this call has seen every write before it.
    const after = this.runs;
    let first = true;
    this.waiting++;
    const unsubscribe = this.subscribe(() => {
      if (this.valueRun <= after || !this.value) return;
      if (first) {
        first = false;
        this.waiting--;
      }
      listener(this.value);
    });
    this.schedule();
    return () => {
      if (first) this.waiting--;
      first = false;
      unsubscribe();
    };
  }

  subscribe(listener: () => void): () => void {
    this.followArticles();
    return super.subscribe(listener);
  }

  /** A change that names no single keys (a clear, a restore, a bulk write). */
  changedWhole(): void {
    this.forced = true;
    this.changed("all");
  }

  protected async readWhole() {
    const forced = this.forced;
    this.forced = false;
    try {
      const from = Date.now() - REORDER_WINDOW_MS;
      const window = (await this.db.movements.where("createdAt").above(new Date(from)).toArray()).map(held);
      // Ids are handed out in order, so a movement that commits after this read
      // has a higher id than any it found.
      let maxId = 0;
      for (const h of window) if (h.id > maxId) maxId = h.id;
      // A re-read that finds what was held (less what has aged out) changes nothing.
      const same =
        this.loaded && !forced && maxId === this.maxId && sameIds(window, this.window.filter((h) => h.at > from));
      this.window = window;
      this.from = from;
      this.maxId = maxId;
      this.seen.clear();
      this.withdrawals.clear();
      for (const h of window) if (h.withdrawn !== null) this.withdrawalsOf(h.articleId).push(h);
      this.dirty = "all";
      this.loaded = true;
      if (!same || this.due) this.schedule();
    } catch (err) {
      if (forced) this.forced = true;
      throw err;
    }
  }

  protected caughtUp(failure: { err: unknown } | null) {
    // A failed read may have missed a removal.
    if (failure) this.forced = true;
  }

  protected async readKeys(keys: number[]) {
    const rows = await this.db.movements.bulkGet(keys);
    let added = false;
    for (let i = 0; i < keys.length; i++) {
      const m = rows[i];
      // A movement that is gone was removed: only a whole read is sure.
      if (m === undefined) return this.changedWholeNext();
      if (keys[i] <= this.maxId || this.seen.has(keys[i])) continue;
      this.seen.add(keys[i]);
      added = true;
      const h = held(m);
      if (h.at <= this.from) continue;
      insertSorted(this.window, h);
      if (h.withdrawn === null) continue;
      insertSorted(this.withdrawalsOf(h.articleId), h);
      if (this.dirty !== "all") this.dirty.add(h.articleId);
    }
    if (added) this.schedule();
  }

  private changedWholeNext() {
    this.forced = true;
    this.readWholeNext();
  }

  private followArticles() {
    this.unsubscribeArticles ??= this.articles.subscribe(() => this.articlesChanged());
  }

  // An edited article waits for the next computation; an added or removed one starts it.
  private articlesChanged() {
    const now = this.articles.current();
    if (!now) return;
    if (this.due || !this.used || !sameIds(this.used.all, now.all)) this.schedule();
  }

  private withdrawalsOf(articleId: number): Held[] {
    let list = this.withdrawals.get(articleId);
    if (!list) this.withdrawals.set(articleId, (list = []));
    return list;
  }

  // One computation at a time; changes meanwhile make one more.
  private schedule() {
    this.due = true;
    if (this.computing || !this.loaded) return;
    this.computing = true;
    void (async () => {
      try {
        while (this.due && this.loaded) {
          this.due = false;
          const run = ++this.runs;
          // Every article change reported so far read in (a booking's stock beside its movement).
          this.computeWith(await this.articles.settled(), run);
        }
      } catch {
        // The list stays; the next change of either table computes again.
        this.due = true;
      } finally {
        this.computing = false;
      }
    })();
  }

  private computeWith(articles: RecordList<Article>, run: number) {
    const from = Date.now() - REORDER_WINDOW_MS;
    // The clock went back: movements not held may be inside the window again.
    if (from < this.from) return this.changedWholeNext();
    this.ageOut(from);
    const dirty = this.dirty;
    this.dirty = new Set();
    const prev = this.used;
    this.used = articles;
    let changed = this.value === undefined;
    const update = (id: number, artikel: Article | undefined) => {
      const s = artikel ? reorderSuggestionFor(artikel, this.consumptionOf(id)) : null;
      if (s) this.listed.set(id, s);
      else if (!this.listed.delete(id)) return;
      changed = true;
    };
    if (dirty === "all" || !prev) {
      this.listed.clear();
      changed = true;
      for (const a of articles.all) update(a.id, a);
    } else {
      for (const id of dirty) update(id, articles.get(id));
      // Records that differ from the last computation's (the list keeps unchanged ones as they were).
      const [was, is] = [prev.all, articles.all];
      let i = 0;
      let j = 0;
      while (i < was.length || j < is.length) {
        const a = was[i];
        const b = is[j];
        if (b === undefined || (a !== undefined && a.id < b.id)) {
          update(a.id, undefined);
          i++;
        } else if (a === undefined || b.id < a.id) {
          if (!dirty.has(b.id)) update(b.id, b);
          j++;
        } else {
          if (a !== b && !dirty.has(b.id)) update(b.id, b);
          i++;
          j++;
        }
      }
    }
    this.valueRun = run;
    if (changed) this.value = [...this.listed.values()].sort(compareSuggestions);
    if (changed || this.waiting > 0) this.notify();
  }

  // Movements at or before the window's start leave the consumption.
  private ageOut(from: number) {
    let n = 0;
    while (n < this.window.length && this.window[n].at <= from) {
      const h = this.window[n++];
      if (h.withdrawn === null) continue;
      const list = this.withdrawals.get(h.articleId)!;
      list.splice(list.indexOf(h), 1);
      if (list.length === 0) this.withdrawals.delete(h.articleId);
      if (this.dirty !== "all") this.dirty.add(h.articleId);
    }
    if (n > 0) this.window.splice(0, n);
    this.from = from;
  }

  private consumptionOf(articleId: number): number {
    let sum = 0;
    for (const h of this.withdrawals.get(articleId) ?? []) sum += h.withdrawn!;
    return sum;
  }
}

let followed: FollowedSuggestions | null = null;

const MOVEMENTS_PART = `idb://${DATABASE_NAME}/movements/`;

Dexie.on("storagemutated", (parts: Record<string, unknown>) => {
  if (!followed) return;
  if ("all" in parts) return followed.changedWhole();
  if (!(MOVEMENTS_PART in parts)) return;
  const keys = keysOfRangeSet(parts[MOVEMENTS_PART]);
  if (keys === "all") followed.changedWhole();
  else followed.changed(keys);
});

/** The reorder suggestions, following every write that adds or removes a movement or an article. */
export function liveReorderSuggestions(): LiveSuggestions {
  const db = getDb();
  if (followed?.db !== db) followed = new FollowedSuggestions(db, liveArticles());
  return followed;
}
