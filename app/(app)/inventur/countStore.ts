// The entries of a running stocktake, held outside React so that a keystroke
// re-renders only its own row and the figures that depend on all entries.
// Every change writes the whole running stocktake to window storage; a refused
// write is remembered until the next write succeeds. A moment after each write
// the storage is read back: on a full disk the desktop web view drops a write
// without an error. What another window of the program wrote since is no
// dropped write.

import { STOCKTAKE_STORAGE_KEY, isRunningStocktakeStored, writeRunningStocktake, type RunningStocktake } from "@/store";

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

  saveFailed(): boolean {
    return this.failed;
  }

  set(id: string, text: string): void {
    if (this.entry(id) === text) return;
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
