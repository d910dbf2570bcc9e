// The entries of a running stocktake, held outside React so that a keystroke
// re-renders only its own row and the figures that depend on all entries.
// Every change writes the whole running stocktake to window storage; a refused
// write is remembered until the next write succeeds. A moment after each write
// the storage is read back: on a full disk the desktop web view drops a write
// without an error. What another window of the program wrote since is no
// dropped write.

import {
  STOCKTAKE_STORAGE_KEY,
  countedNumber,
  isCounted,
  isRunningStocktakeStored,
  writeRunningStocktake,
  type Article,
  type RecordList,
  type RunningStocktake,
} from "@/store";

/** How long after a write the storage is read back; the web view drops a write within a second. */
export const STORED_CHECK_MS = 1500;

// Writes of the running stocktake by other windows, which the window hears of
// through its storage events: how many so far, and the text the last one left.
const otherWindows = { writes: 0, text: null as string | null, watching: false };

function watchOtherWindows(): void {
  if (otherWindows.watching || typeof window === "undefined") return;
  otherWindows.watching = true;
  window.addEventListener("storage", (e) => {
    // A key of null: the other window cleared the whole storage.
    if (e.key !== null && e.key !== STOCKTAKE_STORAGE_KEY) return;
    otherWindows.writes++;
    otherWindows.text = e.key === null ? null : e.newValue;
  });
}

const storedText = (): string | null => window.localStorage.getItem(STOCKTAKE_STORAGE_KEY);

type Listener = () => void;

export class CountStore {
  readonly startedAt: string;
  private counts: Record<string, string>;
  private readonly rowListeners = new Map<string, Set<Listener>>();
  private readonly allListeners = new Set<Listener>();
  private version = 0;
  private failed: boolean;
  private check: ReturnType<typeof setTimeout> | null = null;
  // The counted number in the article list last asked about, kept up to date by each edit.
  private tally: { list: RecordList<Article>; counted: number } | null = null;

  constructor(running: RunningStocktake, saveFailed = false) {
    this.startedAt = running.startedAt;
    this.counts = { ...running.counts };
    this.failed = saveFailed;
    watchOtherWindows();
    if (!saveFailed) this.checkStoredLater();
  }

  // Only the last write is checked; a later one replaces the pending look.
  // Storage that holds what another window wrote after it holds no dropped write.
  private checkStoredLater(): void {
    if (this.check !== null) clearTimeout(this.check);
    const written = this.snapshot();
    const othersBefore = otherWindows.writes;
    this.check = setTimeout(() => {
      this.check = null;
      if (this.failed || written.counts !== this.counts || isRunningStocktakeStored(written)) return;
      if (otherWindows.writes !== othersBefore && storedText() === otherWindows.text) return;
      this.failed = true;
      this.allListeners.forEach((l) => l());
    }, STORED_CHECK_MS);
  }

  entry(id: string): string | undefined {
    return Object.hasOwn(this.counts, id) ? this.counts[id] : undefined;
  }

  /** The entries as they are now; the object is not changed later. */
  snapshot(): RunningStocktake {
    return { startedAt: this.startedAt, counts: this.counts };
  }

  /** Changes with every edit; for figures over all entries. */
  getVersion = (): number => this.version;

  /**
   * Counted articles of `list`: from the last list asked about by the records
   * `list` names as changed, so a booking costs what it changed; any other
   * list is counted whole.
   */
  countedIn(list: RecordList<Article>): number {
    const t = this.tally;
    if (t?.list === list) return t.counted;
    let counted: number;
    if (t && list.changed?.from === t.list) {
      counted = t.counted;
      for (const id of list.changed.ids) {
        if (!isCounted(this.entry(String(id)))) continue;
        if (t.list.get(id)) counted--;
        if (list.get(id)) counted++;
      }
    } else {
      counted = countedNumber(list.all, this.counts);
    }
    this.tally = { list, counted };
    return counted;
  }

  saveFailed(): boolean {
    return this.failed;
  }

  set(id: string, text: string): void {
    const before = this.entry(id);
    if (before === text) return;
    const n = Number(id);
    if (this.tally && String(n) === id && this.tally.list.get(n)) {
      this.tally = { list: this.tally.list, counted: this.tally.counted + Number(isCounted(text)) - Number(isCounted(before)) };
    }
    // A new object per edit keeps earlier snapshots (a finish under way) as they were.
    this.counts = { ...this.counts, [id]: text };
    try {
      writeRunningStocktake(this.snapshot());
      this.failed = false;
      this.checkStoredLater();
    } catch {
      this.failed = true;
    }
    this.version++;
    this.rowListeners.get(id)?.forEach((l) => l());
    this.allListeners.forEach((l) => l());
  }

  subscribeRow(id: string, listener: Listener): () => void {
    let set = this.rowListeners.get(id);
    if (!set) this.rowListeners.set(id, (set = new Set()));
    set.add(listener);
    return () => {
      set.delete(listener);
      if (set.size === 0) this.rowListeners.delete(id);
    };
  }

  subscribeAll = (listener: Listener): (() => void) => {
    this.allListeners.add(listener);
    return () => this.allListeners.delete(listener);
  };
}
