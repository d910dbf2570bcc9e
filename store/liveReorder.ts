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

import { partitionPoint } from "@/shared/sort";
import { getDb, type InventoryDatabase } from "./db";
import { KeyFollower, liveArticles, readKeysTogether, type LiveList, type RecordList } from "./liveList";
import type { Article, ReorderSuggestion } from "./records";
import { compareSuggestions, REORDER_WINDOW_MS, reorderSuggestionFor } from "./reorder";
import { WithdrawalWindow } from "./withdrawals";
import { onWrite } from "./writes";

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

function sameIds(a: ReadonlyArray<{ id: number }>, b: ReadonlyArray<{ id: number }>): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i].id !== b[i].id) return false;
  return true;
}

// Above this many changed articles a computation sorts its list anew instead of moving entries.
const MOVES_AT_MOST = 64;

// The position of `s` in `list` (sorted by compareSuggestions), or where it would go.
function placeOf(list: readonly ReorderSuggestion[], s: ReorderSuggestion): number {
  return partitionPoint(list.length, (i) => compareSuggestions(list[i], s) < 0);
}

class FollowedSuggestions extends KeyFollower implements LiveSuggestions {
  private value: readonly ReorderSuggestion[] | undefined;
  private readonly window = new WithdrawalWindow();
  private loaded = false;
  // The articles the last computation used and its listed suggestions by article id.
  private used: RecordList<Article> | undefined;
  private readonly listed = new Map<number, ReorderSuggestion>();
  // Articles whose withdrawals changed since the last computation.
  private dirty: Set<number> | "all" = "all";
  // The last article list seen, and the articles whose record changed since the last computation.
  private seenArticles: RecordList<Article> | undefined;
  private touched: Set<number> | "all" = "all";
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
      // A re-read that finds what was held (less what has aged out) changes nothing.
      const found = this.window.replace(rows, from);
      const same = this.loaded && !forced && found;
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
    // Read in the one transaction of this write's keyed reads, beside the booked article.
    const rows = await readKeysTogether(this.db, this.db.movements, keys);
    let added = false;
    for (let i = 0; i < keys.length; i++) {
      const m = rows[i];
      // A movement that is gone was removed: only a whole read is sure.
      if (m === undefined) return this.changedWholeNext();
      if (this.window.holds(keys[i])) continue;
      added = true;
      const articleId = this.window.add(m);
      if (articleId !== null && this.dirty !== "all") this.dirty.add(articleId);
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

  // Every new article list is seen here, so the records it changed are known
  // by their ids. An edited article waits for the next computation; an added
  // or removed one starts it.
  private articlesChanged() {
    const now = this.articles.current();
    if (!now || now === this.seenArticles) return;
    const was = this.seenArticles;
    this.seenArticles = now;
    let cameOrWent: boolean;
    if (was && now.changed?.from === was) {
      const ids = now.changed.ids;
      if (this.touched !== "all") for (const id of ids) this.touched.add(id);
      cameOrWent = ids.some((id) => (was.get(id) === undefined) !== (now.get(id) === undefined));
    } else {
      // A whole read: which records it changed is found by comparing the lists.
      this.touched = "all";
      cameOrWent = !this.used || !sameIds(this.used.all, now.all);
    }
    if (this.recomputeDue || !this.used || cameOrWent) this.schedule();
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

  // Only the articles whose record or withdrawals changed are looked at again.
  private computeWith(articles: RecordList<Article>, run: number) {
    const from = Date.now() - REORDER_WINDOW_MS;
    // The clock went back: movements not held may be inside the window again.
    // That read counts as a change and computes when it is done.
    if (from < this.window.from) return this.changedWholeNext();
    this.window.ageOut(from, (articleId) => {
      if (this.dirty !== "all") this.dirty.add(articleId);
    });
    const ids = this.changedSince(articles);
    this.dirty = new Set();
    this.touched = new Set();
    this.used = articles;
    const moves: Array<[ReorderSuggestion | undefined, ReorderSuggestion | null]> = [];
    const update = (id: number, artikel: Article | undefined) => {
      const s = artikel ? reorderSuggestionFor(artikel, this.window.consumptionOf(id)) : null;
      const was = this.listed.get(id);
      if (s) this.listed.set(id, s);
      else if (!was) return;
      else this.listed.delete(id);
      moves.push([was, s]);
    };
    if (ids === "all") {
      this.listed.clear();
      for (const a of articles.all) update(a.id, a);
    } else {
      for (const id of ids) update(id, articles.get(id));
    }
    const changed = this.value === undefined || ids === "all" || moves.length > 0;
    this.valueRun = run;
    if (changed) this.value = this.value === undefined || ids === "all" || moves.length > MOVES_AT_MOST ? [...this.listed.values()].sort(compareSuggestions) : moved(this.value, moves);
    if (changed || this.waiting > 0) this.notify();
  }

  // The articles whose withdrawals changed, and those whose record differs
  // from the last computation's: added, removed or written; "all" when every
  // article is to be computed.
  private changedSince(articles: RecordList<Article>): Set<number> | "all" {
    const prev = this.used;
    if (this.dirty === "all" || !prev) return "all";
    const ids = this.dirty;
    // The list in hand is the one last seen, whose changes are known; else compare.
    if (this.touched !== "all" && articles === this.seenArticles) {
      for (const id of this.touched) ids.add(id);
      return ids;
    }
    return this.changedArticles(prev, articles, ids);
  }

  // The list keeps an unchanged record as the same object.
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
}

// The list with each changed article's suggestion taken out of its place and put into its new one.
function moved(
  list: readonly ReorderSuggestion[],
  moves: ReadonlyArray<[ReorderSuggestion | undefined, ReorderSuggestion | null]>,
): readonly ReorderSuggestion[] {
  const out = list.slice();
  for (const [was] of moves) {
    if (!was) continue;
    const i = placeOf(out, was);
    out.splice(out[i] === was ? i : out.indexOf(was), 1);
  }
  for (const [, now] of moves) if (now) out.splice(placeOf(out, now), 0, now);
  return out;
}

let followed: FollowedSuggestions | null = null;

onWrite((write) => {
  const keys = write.keys("movements");
  if (!followed || keys === null) return;
  if (keys === "all") followed.changedWhole();
  else followed.changed(keys);
});

/** The reorder suggestions, following every write that adds or removes a movement or an article. */
export function liveReorderSuggestions(): LiveSuggestions {
  const db = getDb();
  if (followed?.db !== db) followed = new FollowedSuggestions(db, liveArticles());
  return followed;
}
