// The number of movements booked today, counted once per window and then
// followed by the keys each committed write names: counting the day's range of
// the time index costs as much as the day has movements, and a busy day has
// thousands, so a booking adds its one movement instead. The day is looked at
// whenever the count is read or subscribed to and at every change: a new day,
// a clear or any change that names no single keys counts again.

import { getDb, type InventoryDatabase } from "./db";
import { KeyFollower, readKeysTogether } from "./liveList";
import { onWrite } from "./writes";

/** Local midnight of the day `now` lies in; today's movements lie strictly after it. */
export function startOfDay(now: Date): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
}

/** A followed count; `current()` is undefined until the first count delivered. */
export interface LiveCount {
  current(): number | undefined;
  /** Calls `listener` after every new value; returns the unsubscribe. */
  subscribe(listener: () => void): () => void;
}

class TodayCount extends KeyFollower implements LiveCount {
  private value: number | undefined;
  // What the last count covered: its day, and every id up to `maxId`.
  private day = 0;
  private maxId = 0;
  private readonly seen = new Set<number>();

  constructor(readonly db: InventoryDatabase) {
    super();
  }

  current(): number | undefined {
    this.start();
    this.checkDay();
    return this.value;
  }

  subscribe(listener: () => void): () => void {
    const unsubscribe = super.subscribe(listener);
    this.checkDay();
    return unsubscribe;
  }

  // Yesterday's figure is no figure for today: none until the new day is counted.
  private checkDay() {
    if (this.value === undefined || startOfDay(new Date()).getTime() === this.day) return;
    this.value = undefined;
    this.readWholeNext();
  }

  protected readWhole() {
    return this.countAll(startOfDay(new Date()).getTime());
  }

  protected async readKeys(changed: number[]) {
    const day = startOfDay(new Date()).getTime();
    if (day !== this.day) return this.countAll(day);
    const keys = changed.filter((k) => k > this.maxId && !this.seen.has(k));
    if (keys.length === 0) return;
    const rows = await readKeysTogether(this.db, this.db.movements, keys);
    // A movement that is gone was deleted: only a new count is sure.
    if (rows.some((m) => m === undefined)) return this.readWholeNext();
    // The day turned meanwhile: the new day's count is due, this one's figure is no longer.
    if (this.value === undefined) return;
    let added = 0;
    for (const m of rows) {
      this.seen.add(m!.id);
      if (m!.createdAt.getTime() > this.day) added++;
    }
    if (added > 0) this.publish((this.value ?? 0) + added);
  }

  // The count and the highest id in one read, so a booking that lands meanwhile
  // is either in both or in neither.
  private async countAll(day: number) {
    const movements = this.db.movements;
    const [count, last] = await this.db.transaction("r", movements, () =>
      Promise.all([movements.where("createdAt").above(new Date(day)).count(), movements.orderBy(":id").lastKey()]),
    );
    this.day = day;
    this.maxId = typeof last === "number" ? last : 0;
    this.seen.clear();
    this.publish(count);
  }

  private publish(value: number) {
    if (value === this.value) return;
    this.value = value;
    this.notify();
  }
}

let followed: TodayCount | null = null;

onWrite((write) => {
  const keys = write.keys("movements");
  if (followed && keys !== null) followed.changed(keys);
});

/** The number of movements booked strictly after today's local midnight, following every write. */
export function liveTodayCount(): LiveCount {
  const db = getDb();
  if (followed?.db !== db) {
    followed?.stop();
    followed = new TodayCount(db);
  }
  return followed;
}
