import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, deleteArticle, updateArticle } from "./booking";
import { getDb, InventoryDatabase, resetDbForTests } from "./db";
import { liveArticles, recheckFollowers } from "./liveList";
import { liveReorderSuggestions } from "./liveReorder";
import type { Article, Movement, ReorderSuggestion } from "./records";
import { computeReorderSuggestions, REORDER_WINDOW_MS } from "./reorder";
import { deleteAllData } from "./sections";
import { articleInput } from "./testing";
import { replaceDataTables } from "./transfer";
import type { MovementType } from "./vocabulary";

const NOW = new Date("2026-12-15T09:00:00Z");
const DAY = 24 * 60 * 60 * 1000;
const HOUR = 60 * 60 * 1000;

beforeEach(async () => {
  await resetDbForTests();
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function addArticle(artikelnummer: string, fields: Partial<Article>): Promise<number> {
  return getDb().articles.add({ ...articleInput({ artikelnummer }), createdAt: NOW, updatedAt: NOW, ...fields });
}

// A journal entry `ageMs` before NOW, written directly so its time is exact.
function movement(articleId: number, typ: MovementType, delta: number, ageMs: number): Omit<Movement, "id"> {
  return { articleId, label: "", einheit: "Stück", delta, neuerBestand: 0, typ, notiz: "", von: "", createdAt: new Date(NOW.getTime() - ageMs) };
}

// Listed: R-1 (covers 20 days), R-3 (critical), R-5 (covers 10 days on a
// withdrawal an hour short of the window's edge). Not listed: R-2 (200 days), R-4 (no withdrawals).
async function fixture() {
  const r1 = await addArticle("R-1", { menge: 20 });
  const r2 = await addArticle("R-2", { menge: 100, mindestbestand: 10 });
  const r3 = await addArticle("R-3", { menge: 2, mindestbestand: 5 });
  const r4 = await addArticle("R-4", { menge: 7 });
  const r5 = await addArticle("R-5", { menge: 10 });
  await getDb().movements.bulkAdd([
    movement(r1, "entnahme", -40, 30 * DAY),
    movement(r1, "zugang", 50, 20 * DAY),
    movement(r1, "entnahme", -20, 2 * DAY),
    movement(r2, "entnahme", -30, DAY),
    movement(r5, "entnahme", -60, REORDER_WINDOW_MS - HOUR),
    // Outside the window from the start.
    movement(r4, "entnahme", -500, REORDER_WINDOW_MS),
  ]);
  return { r1, r2, r3, r4, r5 };
}
type Fixture = Awaited<ReturnType<typeof fixture>>;

// The list after every delivery, and a way to wait until the follower has nothing left to do.
function follow() {
  const lists: (readonly ReorderSuggestion[])[] = [];
  const stop = liveReorderSuggestions().follow((list) => lists.push(list));
  return { lists, stop };
}
const quiet = async () => {
  await liveArticles().settled();
  await new Promise((r) => setTimeout(r, 50));
};
const numbers = (list: readonly ReorderSuggestion[] | undefined) => list?.map((s) => s.artikel.artikelnummer);

// Which reads each table served, by kind.
function watchReads() {
  const db = getDb();
  return {
    movementsWhole: vi.spyOn(db.movements, "where"),
    articlesWhole: vi.spyOn(db.articles, "toArray"),
    // The followers read a write's keys as plain gets in one read transaction.
    gets: vi.spyOn(IDBObjectStore.prototype, "get"),
  };
}

function keysRead(get: ReturnType<typeof watchReads>["gets"], table: string): unknown[] {
  return get.mock.contexts.flatMap((store, i) => {
    const s = store as IDBObjectStore;
    return s.name === table && s.transaction.mode === "readonly" ? [get.mock.calls[i][0]] : [];
  });
}

const ascending = (a: unknown, b: unknown) => Number(a) - Number(b);

// The next keyed read of a movement fails as on a closed connection.
function failNextMovementRead() {
  const get = IDBObjectStore.prototype.get;
  let failed = false;
  vi.spyOn(IDBObjectStore.prototype, "get").mockImplementation(function (this: IDBObjectStore, ...args: Parameters<typeof get>) {
    if (!failed && this.name === "movements" && this.transaction.mode === "readonly") {
      failed = true;
      throw new DOMException("Verbindung geschlossen", "InvalidStateError");
    }
    return get.apply(this, args);
  });
  return () => failed;
}

type Case = {
  label: string;
  write: (f: Fixture) => Promise<unknown>;
  /** The keys the write names, read one by one; none for a write that may read again whole. */
  keys?: (f: Fixture, newMovement: number | undefined) => { articles: number[]; movements: number[] };
  listed: string[];
};

const cases: Case[] = [
  {
    label: "a receipt on a listed article",
    write: (f) => bookMovement(f.r1, 5, "zugang"),
    keys: (f, m) => ({ articles: [f.r1], movements: [m!] }),
    // R-1 now covers 25 days.
    listed: ["R-3", "R-5"],
  },
  {
    label: "a withdrawal that brings an article in",
    write: (f) => bookMovement(f.r4, -6, "entnahme"),
    keys: (f, m) => ({ articles: [f.r4], movements: [m!] }),
    // 6 in 60 days (the 500 lie outside): the 1 left covers 10 days, as R-5's 10 do.
    listed: ["R-3", "R-4", "R-5", "R-1"],
  },
  {
    label: "a withdrawal that empties a stock",
    write: (f) => bookMovement(f.r2, -100, "entnahme"),
    keys: (f, m) => ({ articles: [f.r2], movements: [m!] }),
    listed: ["R-2", "R-3", "R-5", "R-1"],
  },
  {
    label: "a new critical article without a start stock",
    write: () => createArticle(articleInput({ artikelnummer: "N-1", mindestbestand: 1 })),
    keys: () => ({ articles: [6], movements: [] }),
    listed: ["R-3", "N-1", "R-5", "R-1"],
  },
  {
    label: "a new article with a start stock",
    write: () => createArticle(articleInput({ artikelnummer: "N-1", menge: 3, mindestbestand: 4 })),
    keys: (_f, m) => ({ articles: [6], movements: [m!] }),
    listed: ["R-3", "N-1", "R-5", "R-1"],
  },
  {
    label: "a deleted article",
    write: (f) => deleteArticle(f.r5),
    keys: (f) => ({ articles: [f.r5], movements: [] }),
    listed: ["R-3", "R-1"],
  },
  {
    label: "a withdrawal ageing out of the window, seen at the next booking",
    write: async (f) => {
      vi.setSystemTime(NOW.getTime() + 2 * HOUR);
      await bookMovement(f.r3, 1, "zugang");
    },
    keys: (f, m) => ({ articles: [f.r3], movements: [m!] }),
    listed: ["R-3", "R-1"],
  },
  {
    label: "the clock set back by a day: an older withdrawal counts again",
    write: async (f) => {
      vi.setSystemTime(NOW.getTime() - DAY);
      await bookMovement(f.r3, 1, "zugang");
    },
    // R-4's 500 are inside the window again.
    listed: ["R-3", "R-4", "R-5", "R-1"],
  },
  {
    label: "a single withdrawal removed by its key",
    write: async (f) => {
      const [w] = await getDb().movements.where("articleId").equals(f.r5).toArray();
      await getDb().movements.delete(w.id);
    },
    listed: ["R-3", "R-1"],
  },
  {
    label: "all data deleted",
    write: () => deleteAllData(),
    listed: [],
  },
  {
    label: "a restore",
    write: async (f) => {
      const articles = await getDb().articles.toArray();
      await replaceDataTables({
        sections: [],
        articles: articles.map((a) => (a.id === f.r2 ? { ...a, menge: 1 } : a)),
        movements: [movement(f.r2, "entnahme", -6, DAY)],
        inventuren: [],
      });
    },
    // R-2 is critical now; lost their withdrawals.
    listed: ["R-2", "R-3"],
  },
  {
    label: "a booking through a second connection",
    write: async (f) => {
      const other = new InventoryDatabase();
      try {
        await other.transaction("rw", other.articles, other.movements, async () => {
          await other.articles.update(f.r1, { menge: 2 });
          await other.movements.add(movement(f.r1, "entnahme", -18, 0));
        });
      } finally {
        other.close();
      }
    },
    keys: (f, m) => ({ articles: [f.r1], movements: [m!] }),
    listed: ["R-3", "R-1", "R-5"],
  },
  {
    label: "withdrawals of three articles in one write, each moving to a new place",
    write: async (f) => {
      const other = new InventoryDatabase();
      try {
        await other.transaction("rw", other.articles, other.movements, async () => {
          for (const [id, delta, menge] of [[f.r1, -18, 2], [f.r2, -90, 11], [f.r4, -6, 1]]) {
            await other.articles.update(id, { menge });
            await other.movements.add(movement(id, "entnahme", delta, 0));
          }
        });
      } finally {
        other.close();
      }
    },
    keys: (f, m) => ({ articles: [f.r1, f.r2, f.r4], movements: [m! - 2, m! - 1, m!] }),
    // R-1 covers 1 day, R-2 5, R-4 and R-5 10 each (by id).
    listed: ["R-3", "R-1", "R-2", "R-4", "R-5"],
  },
];

describe("liveReorderSuggestions", () => {
  test.each(cases)("$label: the new list equals a fresh computation", async ({ write, keys, listed }) => {
    const f = await fixture();
    const { lists, stop } = follow();
    await vi.waitFor(() => expect(lists).toHaveLength(1));
    expect(numbers(lists[0])).toEqual(["R-3", "R-5", "R-1"]);
    expect(lists[0]).toEqual(await computeReorderSuggestions());
    const lastBefore = (await getDb().movements.orderBy(":id").lastKey()) as number;

    const reads = watchReads();
    await write(f);
    await vi.waitFor(() => expect(lists.length).toBeGreaterThan(1));
    await quiet();
    const calls = {
      movementsWhole: reads.movementsWhole.mock.calls.length,
      // In the order the write's report lists them, which is not always ascending.
      movementKeys: keysRead(reads.gets, "movements").sort(ascending),
      articlesWhole: reads.articlesWhole.mock.calls.length,
      articleKeys: keysRead(reads.gets, "articles").sort(ascending),
    };
    vi.restoreAllMocks();

    if (keys) {
      const last = (await getDb().movements.orderBy(":id").lastKey()) as number;
      const named = keys(f, last > lastBefore ? last : undefined);
      expect(calls).toEqual({ movementsWhole: 0, movementKeys: named.movements, articlesWhole: 0, articleKeys: named.articles });
      // One computation for the write, after both its records were read.
      expect(lists).toHaveLength(2);
    }
    expect(numbers(lists.at(-1))).toEqual(listed);
    expect(lists.at(-1)).toEqual(await computeReorderSuggestions());
    stop();
  });

  test("an edited article waits for the next added movement, which also shows the edit", async () => {
    const f = await fixture();
    const { lists, stop } = follow();
    await vi.waitFor(() => expect(lists).toHaveLength(1));
    const { id: _id, menge: _m, createdAt: _c, updatedAt: _u, ...data } = (await getDb().articles.get(f.r4))!;
    await updateArticle(f.r4, { ...data, mindestbestand: 10 });
    await vi.waitFor(() => expect(liveArticles().current()?.get(f.r4)?.mindestbestand).toBe(10));
    await quiet();
    expect(lists).toHaveLength(1);

    await bookMovement(f.r2, 1, "zugang");
    await vi.waitFor(() => expect(lists).toHaveLength(2));
    expect(numbers(lists[1])).toEqual(["R-3", "R-4", "R-5", "R-1"]);
    expect(lists[1]).toEqual(await computeReorderSuggestions());
    stop();
  });

  test("a check after writes this window heard of finds nothing new: an edited article still waits", async () => {
    const f = await fixture();
    const { lists, stop } = follow();
    await vi.waitFor(() => expect(lists).toHaveLength(1));
    await bookMovement(f.r1, -1, "entnahme");
    await vi.waitFor(() => expect(lists).toHaveLength(2));
    const { id: _id, menge: _m, createdAt: _c, updatedAt: _u, ...data } = (await getDb().articles.get(f.r4))!;
    await updateArticle(f.r4, { ...data, mindestbestand: 10 });
    await vi.waitFor(() => expect(liveArticles().current()?.get(f.r4)?.mindestbestand).toBe(10));
    // The window shows again, gains the focus or resumes: the movements read whole are the ones it held.
    recheckFollowers();
    await quiet();
    expect(lists).toHaveLength(2);
    expect(numbers(lists[1])).toEqual(["R-3", "R-5", "R-1"]);
    stop();
  });

  test("with no page open bookings read nothing; the page opened again reads their keys together and shows edits too", async () => {
    const f = await fixture();
    const first = follow();
    await vi.waitFor(() => expect(first.lists).toHaveLength(1));
    first.stop();
    const reads = watchReads();
    await bookMovement(f.r1, 5, "zugang");
    await bookMovement(f.r2, -99, "entnahme");
    const { id: _id, menge: _m, createdAt: _c, updatedAt: _u, ...data } = (await getDb().articles.get(f.r4))!;
    await updateArticle(f.r4, { ...data, mindestbestand: 10 });
    await vi.waitFor(() => expect(liveArticles().current()?.get(f.r4)?.mindestbestand).toBe(10));
    await quiet();
    expect(keysRead(reads.gets, "movements")).toEqual([]);

    const again = follow();
    await vi.waitFor(() => expect(again.lists).toHaveLength(1));
    expect(numbers(again.lists[0])).toEqual(["R-2", "R-3", "R-4", "R-5"]);
    const last = (await getDb().movements.orderBy(":id").lastKey()) as number;
    expect(keysRead(reads.gets, "movements")).toEqual([last - 1, last]);
    expect(reads.movementsWhole).not.toHaveBeenCalled();
    expect(reads.articlesWhole).not.toHaveBeenCalled();
    vi.restoreAllMocks();
    expect(again.lists[0]).toEqual(await computeReorderSuggestions());
    again.stop();
  });

  test("prepared before the page follows: the first list comes from those reads, not from new ones", async () => {
    await fixture();
    const reads = watchReads();
    liveReorderSuggestions().prepare();
    await vi.waitFor(() => expect(reads.movementsWhole).toHaveBeenCalledTimes(1));
    await quiet();
    const { lists, stop } = follow();
    await vi.waitFor(() => expect(lists).toHaveLength(1));
    expect(reads.movementsWhole).toHaveBeenCalledTimes(1);
    expect(reads.articlesWhole).toHaveBeenCalledTimes(1);
    vi.restoreAllMocks();
    expect(lists[0]).toEqual(await computeReorderSuggestions());
    stop();
  });

  test("a failed read of the window keeps the list; the next booking reads it again", async () => {
    const f = await fixture();
    const { lists, stop } = follow();
    await vi.waitFor(() => expect(lists).toHaveLength(1));
    const failed = failNextMovementRead();
    await bookMovement(f.r1, -10, "entnahme");
    await vi.waitFor(() => expect(failed()).toBe(true));
    // The article list read in the same transaction failed too, so its settled() would fail: only wait.
    await new Promise((r) => setTimeout(r, 50));
    expect(lists).toHaveLength(1);

    await bookMovement(f.r3, 1, "zugang");
    await vi.waitFor(() => expect(lists).toHaveLength(2));
    vi.restoreAllMocks();
    expect(lists[1]).toEqual(await computeReorderSuggestions());
    stop();
  });
});
