// The purchasing page's reorder suggestions, computed once per window and then
// followed: the articles come from the shared in-memory list, the movements of
// the 60-day window are read once and then followed by the keys each committed
// write names, and a new computation touches only the articles whose record or
// withdrawals changed. As with two counts of the tables, a computation follows
// only a write that adds or removes a movement or an article; an edited article
// waits for the next one, or for the page to be opened again. While no page
// follows, the reported keys are only noted and read together on the next
// visit. Movements are never changed, only added (and removed all at once by
// a clear or a restore, which read the window again).

import Dexie from "dexie";
import { DATABASE_NAME, getDb, type InventoryDatabase } from "./db";
import { KeyFollower, keysOfRangeSet, liveArticles, type LiveList, type RecordList } from "./liveList";
import type { Article, Movement, ReorderSuggestion } from "./records";
import { compareSuggestions, REORDER_WINDOW_MS, reorderSuggestionFor } from "./reorder";

/** Followed suggestions in list order. */
export interface LiveSuggestions {
  /**
   * Computes anew for the records as they are now (an edited article too) and
   * calls `listener` with that list, then with every new one; returns the unsubscribe.
   */
  follow(listener: (list: readonly ReorderSuggestion[]) => void): () => void;
  /** Starts reading the records, so that the first `follow` finds them read or under way. */
  prepare(): void;
}

// What the window needs of one withdrawal.
interface Withdrawal {
  id: number;
  at: number;
  articleId: number;
  amount: number;
}

const withdrawal = (m: Movement): Withdrawal => ({
  id: m.id,
  at: m.createdAt.getTime(),
  articleId: m.articleId,
  amount: Math.abs(m.delta),
});

// The time index's order: by time, equal times by id.
const before = (a: Withdrawal, b: Withdrawal) => a.at - b.at || a.id - b.id;

function insertSorted(list: Withdrawal[], w: Withdrawal): void {
  let lo = 0;
  let hi = list.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (before(list[mid], w) < 0) lo = mid + 1;
    else hi = mid;
  }
  list.splice(lo, 0, w);
}

function sameIds(a: ReadonlyArray<{ id: number }>, b: ReadonlyArray<{ id: number }>): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i].id !== b[i].id) return false;
  return true;
}

class FollowedSuggestions extends KeyFollower implements LiveSuggestions {
  private value: readonly ReorderSuggestion[] | undefined;
  // The window's withdrawals in the time index's order, all of them after
  // `from`: those of the last whole read, which found movements up to id
  // `maxId`, and those read by their keys since (`seen`). A reported key up
  // to `maxId` was in that read.
  private withdrawals: Withdrawal[] = [];
  private from = 0;
  private maxId = 0;
  private loaded = false;
  private readonly seen = new Set<number>();
  // The articles the last computation used and its listed suggestions by article id.
  private used: RecordList<Article> | undefined;
  private readonly listed = new Map<number, ReorderSuggestion>();
  // Articles whose withdrawals changed since the last computation.
  private dirty: Set<number> | "all" = "all";
  // A movement or an article came or went since the last computation (or it failed).
  private recomputeDue = false;
  private computing = false;
  // Computations started; the one whose result `value` holds; followers waiting for their first.
  private runs = 0;
  private valueRun = 0;
  private waiting = 0;
  // A change that named no single keys: the next whole read counts as a change.
  private forced = false;
  private unsubscribeArticles: (() => void) | null = null;
  // Listeners; while there are none, reported keys wait here.
  private listening = 0;
  private readonly parked = new Set<number>();
  private parkedWhole = false;

  constructor(
    readonly db: InventoryDatabase,
    private readonly articles: LiveList<Article>,
  ) {
    super();
  }

  prepare(): void {
    this.followArticles();
    this.start();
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
    const unsubscribe = super.subscribe(listener);
    if (this.listening++ === 0) this.unpark();
    let on = true;
    return () => {
      if (on) this.listening--;
      on = false;
      unsubscribe();
    };
  }

  changed(keys: number[] | "all"): void {
    if (this.listening > 0) return super.changed(keys);
    if (keys === "all") this.parkedWhole = true;
    else for (const k of keys) this.parked.add(k);
  }

  /** A change that names no single keys (a clear, a restore, a bulk write). */
  changedWhole(): void {
    this.forced = true;
    this.changed("all");
  }

  // The keys reported while nobody followed, read in one go.
  private unpark() {
    const keys = this.parkedWhole ? "all" : [...this.parked];
    this.parkedWhole = false;
    this.parked.clear();
    if (keys === "all" || keys.length > 0) super.changed(keys);
  }

  protected async readWhole() {
    const forced = this.forced;
    this.forced = false;
    try {
      const from = Date.now() - REORDER_WINDOW_MS;
      const rows = await this.db.movements.where("createdAt").above(new Date(from)).toArray();
      // Ids are handed out in order, so a movement that commits after this
      // read has a higher id than any it found.
      let maxId = 0;
      const withdrawals: Withdrawal[] = [];
      for (const m of rows) {
        if (m.id > maxId) maxId = m.id;
        if (m.typ === "entnahme") withdrawals.push(withdrawal(m));
      }
      // A re-read that finds what was held (less what has aged out) changes nothing.
      const same =
        this.loaded &&
        !forced &&
        maxId === this.maxId &&
        sameIds(withdrawals, this.withdrawals.filter((w) => w.at > from));
      this.withdrawals = withdrawals;
      this.from = from;
      this.maxId = maxId;
      this.seen.clear();
      this.dirty = "all";
      this.loaded = true;
      if (!same) this.recomputeDue = true;
    } catch (err) {
      if (forced) this.forced = true;
      throw err;
    }
  }

  // A computation waits for the reads of every key reported before it.
  protected caughtUp(failure: { err: unknown } | null) {
    // A failed read may have missed a removal; the list stays until the next change reads again.
    if (failure) this.forced = true;
    else if (this.recomputeDue) this.schedule();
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
      if (m.typ !== "entnahme") continue;
      const w = withdrawal(m);
      if (w.at <= this.from) continue;
      insertSorted(this.withdrawals, w);
      if (this.dirty !== "all") this.dirty.add(w.articleId);
    }
    if (added) this.recomputeDue = true;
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
    if (this.recomputeDue || !this.used || !sameIds(this.used.all, now.all)) this.schedule();
  }

  // One computation at a time, only while someone follows and no movement
  // read is running; changes meanwhile make one more.
  private schedule() {
    this.recomputeDue = true;
    if (this.computing || !this.loaded || this.listening === 0 || this.reading) return;
    this.computing = true;
    void (async () => {
      try {
        while (this.recomputeDue && this.loaded && this.listening > 0 && !this.reading) {
          this.recomputeDue = false;
          const run = ++this.runs;
          // Every article change reported so far read in (a booking's stock beside its movement).
          this.computeWith(await this.articles.settled(), run);
        }
      } catch {
        // The list stays; the next change of either table computes again.
        this.recomputeDue = true;
      } finally {
        this.computing = false;
      }
    })();
  }

  private computeWith(articles: RecordList<Article>, run: number) {
    const from = Date.now() - REORDER_WINDOW_MS;
    // The clock went back: movements not held may be inside the window again.
    // That read counts as a change and computes when it is done.
    if (from < this.from) return this.changedWholeNext();
    this.ageOut(from);
    const prev = this.used;
    const ids = this.dirty === "all" || !prev ? "all" : this.changedArticles(prev, articles, this.dirty);
    this.dirty = new Set();
    this.used = articles;
    const consumption = this.consumption(ids);
    let changed = this.value === undefined;
    const update = (id: number, artikel: Article | undefined) => {
      const s = artikel ? reorderSuggestionFor(artikel, consumption.get(id) ?? 0) : null;
      if (s) this.listed.set(id, s);
      else if (!this.listed.delete(id)) return;
      changed = true;
    };
    if (ids === "all") {
      this.listed.clear();
      changed = true;
      for (const a of articles.all) update(a.id, a);
    } else {
      for (const id of ids) update(id, articles.get(id));
    }
    this.valueRun = run;
    if (changed) this.value = [...this.listed.values()].sort(compareSuggestions);
    if (changed || this.waiting > 0) this.notify();
  }

  // The articles whose withdrawals changed, and those whose record differs
  // from the last computation's: added, removed or written (the list keeps an
  // unchanged record as the same object).
  private changedArticles(was: RecordList<Article>, is: RecordList<Article>, ids: Set<number>): Set<number> {
    const [a, b] = [was.all, is.all];
    let i = 0;
    let j = 0;
    while (i < a.length || j < b.length) {
      if (j >= b.length || (i < a.length && a[i].id < b[j].id)) ids.add(a[i++].id);
      else if (i >= a.length || b[j].id < a[i].id) ids.add(b[j++].id);
      else {
        if (a[i] !== b[j]) ids.add(b[j].id);
        i++;
        j++;
      }
    }
    return ids;
  }

  // Withdrawals at or before the window's start leave the consumption.
  private ageOut(from: number) {
    let n = 0;
    while (n < this.withdrawals.length && this.withdrawals[n].at <= from) {
      if (this.dirty !== "all") this.dirty.add(this.withdrawals[n].articleId);
      n++;
    }
    if (n > 0) this.withdrawals.splice(0, n);
    this.from = from;
  }

  // Each article's withdrawals summed in the order a fresh read of the window delivers them.
  private consumption(ids: Set<number> | "all"): Map<number, number> {
    const out = new Map<number, number>();
    if (ids !== "all" && ids.size === 0) return out;
    for (const w of this.withdrawals) {
      if (ids !== "all" && !ids.has(w.articleId)) continue;
      out.set(w.articleId, (out.get(w.articleId) ?? 0) + w.amount);
    }
    return out;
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
