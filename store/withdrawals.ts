// The withdrawals of the reorder window as the purchasing follower keeps them:
// in the time index's order and by article, so a booking adds its one, an
// article's consumption sums only its own, and what ages out leaves from the
// front. Movements are never changed, only added (and removed all at once,
// which reads the window again).

import { partitionPoint } from "@/shared/sort";
import type { Movement } from "./records";

// What the window needs of one withdrawal.
interface Withdrawal {
  id: number;
  at: number;
  articleId: number;
  amount: number;
}

// The time index's order: by time, equal times by id.
const before = (a: Withdrawal, b: Withdrawal) => a.at - b.at || a.id - b.id;

function insertSorted(list: Withdrawal[], w: Withdrawal): void {
  list.splice(partitionPoint(list.length, (i) => before(list[i], w) < 0), 0, w);
}

function sameIds(a: ReadonlyArray<{ id: number }>, b: ReadonlyArray<{ id: number }>): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i].id !== b[i].id) return false;
  return true;
}

export class WithdrawalWindow {
  // Every withdrawal after `from`: those of the last whole read, which found
  // movements up to id `maxId`, and those added by their keys since (`seen`,
  // the highest of them inside the window `seenMax`).
  private all: Withdrawal[] = [];
  private byArticle = new Map<number, Withdrawal[]>();
  private maxId = 0;
  private readonly seen = new Set<number>();
  private seenMax = 0;
  /** The window's start: only withdrawals after it are held. */
  from = 0;

  /**
   * Takes a whole read of the movements after `from` in the time index's
   * order; whether it found what was held (less what has aged out since).
   */
  replace(rows: readonly Movement[], from: number): boolean {
    let maxId = 0;
    const all: Withdrawal[] = [];
    const byArticle = new Map<number, Withdrawal[]>();
    for (const m of rows) {
      if (m.id > maxId) maxId = m.id;
      if (m.typ !== "entnahme") continue;
      const w: Withdrawal = { id: m.id, at: m.createdAt.getTime(), articleId: m.articleId, amount: Math.abs(m.delta) };
      all.push(w);
      const own = byArticle.get(w.articleId);
      if (own) own.push(w);
      else byArticle.set(w.articleId, [w]);
    }
    // What was held includes the movements added by their keys since the last whole read.
    const heldMax = Math.max(this.maxId, this.seenMax);
    const same = maxId === heldMax && sameIds(all, this.all.filter((w) => w.at > from));
    this.all = all;
    this.byArticle = byArticle;
    this.maxId = maxId;
    this.seen.clear();
    this.seenMax = 0;
    this.from = from;
    return same;
  }

  /** Whether the movement of this id is in already (ids are handed out in order, so one up to the whole read's highest was in it). */
  holds(id: number): boolean {
    return id <= this.maxId || this.seen.has(id);
  }

  /** Adds a movement read by its key; the article whose consumption it changed, or null. */
  add(m: Movement): number | null {
    this.seen.add(m.id);
    const at = m.createdAt.getTime();
    if (at > this.from && m.id > this.seenMax) this.seenMax = m.id;
    if (m.typ !== "entnahme" || at <= this.from) return null;
    const w: Withdrawal = { id: m.id, at, articleId: m.articleId, amount: Math.abs(m.delta) };
    insertSorted(this.all, w);
    const own = this.byArticle.get(w.articleId);
    if (own) insertSorted(own, w);
    else this.byArticle.set(w.articleId, [w]);
    return w.articleId;
  }

  /** Moves the start to `from`: withdrawals at or before it leave; `left` hears each one's article. */
  ageOut(from: number, left: (articleId: number) => void): void {
    let n = 0;
    while (n < this.all.length && this.all[n].at <= from) {
      const w = this.all[n];
      left(w.articleId);
      // An article's withdrawals are in the same order: the aged one is its first.
      const own = this.byArticle.get(w.articleId)!;
      own.shift();
      if (own.length === 0) this.byArticle.delete(w.articleId);
      n++;
    }
    if (n > 0) this.all.splice(0, n);
    this.from = from;
  }

  /** The article's withdrawals summed in the order a fresh read of the window delivers them. */
  consumptionOf(articleId: number): number {
    let sum = 0;
    for (const w of this.byArticle.get(articleId) ?? []) sum += w.amount;
    return sum;
  }
}
