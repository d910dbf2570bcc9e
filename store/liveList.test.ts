import Dexie, { RangeSet } from "dexie";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, deleteArticle, ensureSection } from "./booking";
import { getDb, InventoryDatabase, resetDbForTests } from "./db";
import { liveLatestMovements } from "./latestMovements";
import {
  keepUnchanged,
  keysOfRangeSet,
  liveArticles,
  liveSections,
  patchRecords,
  recheckFollowers,
  sameRecord,
  type LiveList,
  type RecordList,
} from "./liveList";
import { movementsNewestFirst } from "./queries";
import type { Article } from "./records";
import { deleteAllData, renameSection } from "./sections";
import { articleInput, articleRecord } from "./testing";
import { liveTodayCount } from "./todayCount";
import { replaceDataTables } from "./transfer";
import { RESTORE_MARK_KEY, writeOf } from "./writes";

beforeEach(resetDbForTests);
afterEach(() => vi.restoreAllMocks());

// A write from another window whose report never arrived: straight into the database, no event here.
async function unheardPut(table: string, record: object) {
  const raw = await new Promise<IDBDatabase>((res, rej) => {
    const r = indexedDB.open("kistenwart");
    r.onsuccess = () => res(r.result);
    r.onerror = () => rej(r.error);
  });
  await new Promise<void>((res, rej) => {
    const tx = raw.transaction(table, "readwrite");
    tx.objectStore(table).put(record);
    tx.oncomplete = () => res();
    tx.onerror = () => rej(tx.error);
  });
  raw.close();
}

const tick = (ms = 30) => new Promise((r) => setTimeout(r, ms));

// The keyed reads of the lists, as the database sees them: one get per key in a read transaction.
function keyedReads() {
  const get = vi.spyOn(IDBObjectStore.prototype, "get");
  const reads = () =>
    get.mock.contexts.flatMap((store, i) => {
      const s = store as IDBObjectStore;
      return s.transaction.mode === "readonly" && s.name !== "meta" ? [{ store: s, key: get.mock.calls[i][0] }] : [];
    });
  return {
    keys: (table: string) => reads().flatMap((r) => (r.store.name === table ? [r.key] : [])),
    // The tables of each read transaction the gets ran in, as "a+b".
    transactions: () => [...new Set(reads().map((r) => r.store.transaction))].map((t) => [...t.objectStoreNames].sort().join("+")),
  };
}

// The next read of an article fails as on a connection another window's upgrade closed.
function failNextArticleRead() {
  const get = IDBObjectStore.prototype.get;
  let failed = false;
  vi.spyOn(IDBObjectStore.prototype, "get").mockImplementation(function (this: IDBObjectStore, ...args: Parameters<typeof get>) {
    if (!failed && this.name === "articles" && this.transaction.mode === "readonly") {
      failed = true;
      throw new DOMException("Verbindung geschlossen", "InvalidStateError");
    }
    return get.apply(this, args);
  });
  return () => failed;
}

// The list's snapshot once `ready` holds for it.
async function until<T extends { id: number }>(list: LiveList<T>, ready: (all: readonly T[]) => boolean) {
  return vi.waitFor(() => {
    const all = list.current()?.all;
    if (!all || !ready(all)) throw new Error("not yet");
    return all;
  });
}

async function threeArticles(): Promise<number[]> {
  const s = await ensureSection("Lager");
  const ids: number[] = [];
  for (const n of ["A-1", "A-2", "A-3"]) ids.push(await createArticle(articleInput({ artikelnummer: n, sectionId: s, menge: 5 })));
  return ids;
}

describe("liveArticles", () => {
  test("reads the table once, then re-reads only the booked record; the others keep their objects", async () => {
    const [a1, a2, a3] = await threeArticles();
    const table = getDb().articles;
    const whole = vi.spyOn(table, "toArray");
    const before = await until(liveArticles(), (all) => all.length === 3);

    const keyed = keyedReads();
    await bookMovement(a2, 2, "zugang");
    const after = await until(liveArticles(), (all) => all[1].menge === 7);
    expect(after.map((a) => a.id)).toEqual([a1, a2, a3]);
    expect(after[0]).toBe(before[0]);
    expect(after[2]).toBe(before[2]);
    expect(whole).toHaveBeenCalledTimes(1);
    expect(keyed.keys("articles")).toEqual([a2]);
    expect(liveArticles().current()?.get(a2)?.menge).toBe(7);
  });

  test("a snapshot names the records it changed since the one before; only the newest keeps that link", async () => {
    const [a1, a2] = await threeArticles();
    const first = liveArticles().current() ?? (await liveArticles().settled());
    await bookMovement(a2, 2, "zugang");
    const second = await liveArticles().settled();
    expect(second.changed).toEqual({ from: first, ids: [a2] });
    await bookMovement(a1, 1, "zugang");
    const third = await liveArticles().settled();
    expect(third.changed).toEqual({ from: second, ids: [a1] });
    // Else every snapshot since the first would stay reachable from the newest.
    expect(second.changed).toBeNull();
  });

  test("a deleted article leaves the list; a new one joins it", async () => {
    const [a1, a2, a3] = await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    await deleteArticle(a2);
    expect((await until(liveArticles(), (all) => all.length === 2)).map((a) => a.id)).toEqual([a1, a3]);
    expect(liveArticles().current()?.get(a2)).toBeUndefined();
    const a4 = await createArticle(articleInput({ artikelnummer: "A-4" }));
    expect((await until(liveArticles(), (all) => all.length === 3)).map((a) => a.id)).toEqual([a1, a3, a4]);
  });

  test("a write through a second connection reaches the list", async () => {
    const [, a2] = await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    const other = new InventoryDatabase();
    try {
      await other.articles.update(a2, { name: "Von nebenan" });
    } finally {
      other.close();
    }
    await until(liveArticles(), (all) => all[1].name === "Von nebenan");
  });

  test("a change reported by another window (a plain range set) is read by its keys", async () => {
    const [, , a3] = await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    // The other window's write...
    await unheardPut("articles", { ...(await getDb().articles.get(a3)), menge: 99 });
    // ...then its report as the broadcast delivers it: cloned, without the class.
    const parts = structuredClone({ "idb://kistenwart/articles/": new RangeSet().addKeys([a3]) });
    Dexie.on("storagemutated").fire(parts);
    await until(liveArticles(), (all) => all[2].menge === 99);
  });

  test("clearing the tables empties both lists", async () => {
    await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    await until(liveSections(), (all) => all.length === 1);
    await deleteAllData();
    await until(liveArticles(), (all) => all.length === 0);
    await until(liveSections(), (all) => all.length === 0);
  });

  test("settled() holds a write this window has just made", async () => {
    const [a1] = await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    await bookMovement(a1, 1, "zugang");
    expect((await liveArticles().settled()).get(a1)?.menge).toBe(6);
    await deleteArticle(a1);
    expect((await liveArticles().settled()).get(a1)).toBeUndefined();
  });

  test("a whole read (a bulk write names no single keys) keeps the objects of the records it did not change", async () => {
    await threeArticles();
    const before = await until(liveArticles(), (all) => all.length === 3);
    await getDb().articles.bulkAdd(Array.from({ length: 60 }, (_, i) => ({ ...articleInput({ artikelnummer: `B-${i}` }), createdAt: new Date(), updatedAt: new Date() })));
    const after = await until(liveArticles(), (all) => all.length === 63);
    expect(after.slice(0, 3)).toEqual(before);
    after.slice(0, 3).forEach((a, i) => expect(a).toBe(before[i]));
  });

  test("each snapshot names the records it changed against the one before; a whole read names none", async () => {
    const [a1, a2] = await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    const seen: Array<RecordList<Article>> = [];
    const unsubscribe = liveArticles().subscribe(() => seen.push(liveArticles().current()!));
    try {
      let last = liveArticles().current()!;
      const step = async (write: () => Promise<unknown>, ready: (all: readonly Article[]) => boolean) => {
        await write();
        const all = await until(liveArticles(), ready);
        const now = liveArticles().current()!;
        expect(now.all).toBe(all);
        const changed = now.changed;
        const from = last;
        last = now;
        return { changed, from };
      };
      const booked = await step(() => bookMovement(a2, 1, "zugang"), (all) => all[1].menge === 6);
      expect(booked.changed).toEqual({ from: booked.from, ids: [a2] });
      expect(booked.changed!.from).toBe(booked.from);
      const removed = await step(() => deleteArticle(a1), (all) => all.length === 2);
      expect(removed.changed?.ids).toEqual([a1]);
      let a4 = 0;
      const added = await step(async () => (a4 = await createArticle(articleInput({ artikelnummer: "A-4" }))), (all) => all.length === 3);
      expect(added.changed?.ids).toEqual([a4]);
      const bulk = await step(
        () => getDb().articles.bulkAdd(Array.from({ length: 60 }, (_, i) => ({ ...articleInput({ artikelnummer: `B-${i}` }), createdAt: new Date(), updatedAt: new Date() }))),
        (all) => all.length === 63,
      );
      expect(bulk.changed).toBeNull();
      // An older snapshot lets go of its predecessor: the chain holds two tables at most.
      expect(seen.length).toBeGreaterThanOrEqual(4);
      for (const list of seen.slice(0, -1)) expect(list.changed).toBeNull();
    } finally {
      unsubscribe();
    }
  });

  test("a write that stores the same values hands out no new snapshot", async () => {
    const [, a2] = await threeArticles();
    const before = await until(liveArticles(), (all) => all.length === 3);
    const list = liveArticles().current();
    await getDb().articles.put({ ...before[1] });
    await bookMovement(a2, 1, "zugang");
    await until(liveArticles(), (all) => all[1].menge === 6);
    const after = liveArticles().current()!;
    expect(after.changed?.ids).toEqual([a2]);
    expect(after.changed?.from).toBe(list);
  });

  test("a new database gets new lists", async () => {
    await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    await resetDbForTests();
    await until(liveArticles(), (all) => all.length === 0);
  });
});

describe("a restore", () => {
  // Two photos of the same size and type, told apart only by their bytes.
  const photo = (byte: number) => new Blob([new Uint8Array([byte, byte, byte, byte])], { type: "image/png" });
  const bytesOf = async (a: { bild: Blob | null } | undefined) => [...new Uint8Array(await a!.bild!.arrayBuffer())];

  async function articleWithPhoto() {
    const s = await ensureSection("Lager");
    const id = await createArticle(articleInput({ artikelnummer: "F-1", sectionId: s, bild: photo(1) }));
    await until(liveArticles(), (all) => all.length === 1);
    const stored = (await getDb().articles.get(id))!;
    return { s, stored, swapped: { ...stored, bild: photo(2) } };
  }

  test("a photo swapped by a restore (same id, same updatedAt, same size and type) reaches the list", async () => {
    const { stored, swapped } = await articleWithPhoto();
    await replaceDataTables({ sections: await getDb().sections.toArray(), articles: [swapped], movements: [], inventuren: [] });
    await vi.waitFor(async () => expect(await bytesOf(liveArticles().current()?.get(stored.id))).toEqual([2, 2, 2, 2]));
    expect((await liveArticles().settled()).get(stored.id)?.updatedAt).toEqual(stored.updatedAt);
  });

  test("another window's restore, reported through the broadcast, reaches the list as well", async () => {
    const { stored, swapped } = await articleWithPhoto();
    await unheardPut("articles", swapped);
    // The report as the broadcast delivers it: the cleared table and the restore's mark.
    const parts = structuredClone({
      "idb://kistenwart/articles/": new RangeSet(-Infinity, [[]]),
      "idb://kistenwart/meta/": new RangeSet().addKey(RESTORE_MARK_KEY),
    });
    Dexie.on("storagemutated").fire(parts);
    await vi.waitFor(async () => expect(await bytesOf(liveArticles().current()?.get(stored.id))).toEqual([2, 2, 2, 2]));
  });

  test.each([
    { label: "a restore's write", parts: { articles: "all", meta: [RESTORE_MARK_KEY] }, articles: "all", replaced: true },
    { label: "a page back from the back-forward cache", parts: "all", articles: "all", replaced: true },
    { label: "another meta entry", parts: { articles: [3], meta: ["konto"] }, articles: [3], replaced: false },
    { label: "meta cleared whole", parts: { meta: "all" }, articles: null, replaced: true },
  ])("what a write reports: $label", ({ parts, articles, replaced }) => {
    const set = (keys: unknown) => (keys === "all" ? new RangeSet(-Infinity, [[]]) : new RangeSet().addKeys(keys as string[]));
    const reported =
      parts === "all"
        ? { all: new RangeSet(-Infinity, [[]]) }
        : Object.fromEntries(Object.entries(parts).map(([table, keys]) => [`idb://kistenwart/${table}/`, set(keys)]));
    const write = writeOf(structuredClone(reported));
    expect(write.keys("articles")).toEqual(articles);
    expect(write.replaced).toBe(replaced);
  });
});

describe("a failed read", () => {
  // The keyed read after a booking fails once (say, a connection closed by another window's upgrade).
  async function failedAfterBooking() {
    const [, a2] = await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    const failed = failNextArticleRead();
    await bookMovement(a2, 2, "zugang");
    await vi.waitFor(() => expect(failed()).toBeTruthy());
    await tick();
    return a2;
  }

  test("settled() never resolves with the snapshot the failure left: it reads the table whole", async () => {
    const a2 = await failedAfterBooking();
    const resolved: unknown[] = [];
    await vi.waitFor(async () => {
      const menge = await liveArticles()
        .settled()
        .then((list) => list.get(a2)?.menge, () => "failed");
      if (menge !== "failed") resolved.push(menge);
      expect(menge).toBe(7);
    });
    expect(resolved).toEqual([7]);
  });

  test.each<[string, (list: LiveList<{ id: number }>) => void]>([
    ["reading the list", (list) => void list.current()],
    ["subscribing to it", (list) => list.subscribe(() => {})()],
  ])("%s reads it whole, with no further write", async (_label, use) => {
    await failedAfterBooking();
    const whole = vi.spyOn(getDb().articles, "toArray");
    use(liveArticles());
    await vi.waitFor(() => expect(whole).toHaveBeenCalledTimes(1));
    await until(liveArticles(), (all) => all[1].menge === 7);
  });
});

describe("a write this window never heard of", () => {
  test("a follower with listeners reads again at once when the window may have missed writes; unchanged records keep their objects", async () => {
    const [, a2] = await threeArticles();
    const before = await until(liveArticles(), (all) => all.length === 3);
    const stop = liveArticles().subscribe(() => {});
    try {
      await unheardPut("articles", { ...before[1], name: "Von nebenan" });
      await tick();
      expect(liveArticles().current()?.get(a2)?.name).toBe("Testartikel");
      recheckFollowers();
      const after = await until(liveArticles(), (all) => all[1].name === "Von nebenan");
      expect(after[0]).toBe(before[0]);
      expect(after[2]).toBe(before[2]);
    } finally {
      stop();
    }
  });

  test("without listeners the check waits for the next use of the list", async () => {
    await threeArticles();
    const before = await until(liveArticles(), (all) => all.length === 3);
    await unheardPut("articles", { ...before[2], id: 50, artikelnummer: "N-50" });
    const whole = vi.spyOn(getDb().articles, "toArray");
    recheckFollowers();
    await tick();
    expect(whole).not.toHaveBeenCalled();
    expect((await liveArticles().settled()).all.map((a) => a.artikelnummer)).toEqual(["A-1", "A-2", "A-3", "N-50"]);
  });

  test("the newest movements and today's count catch up as well", async () => {
    const [a1] = await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    await vi.waitFor(() => expect(liveTodayCount().current()).toBe(3));
    await vi.waitFor(() => expect(liveLatestMovements(8).current()?.length).toBe(3));
    const stops = [liveTodayCount().subscribe(() => {}), liveLatestMovements(8).subscribe(() => {})];
    try {
      const m = (await getDb().movements.get(1))!;
      await unheardPut("movements", { ...m, id: 40, articleId: a1, label: "Von nebenan", createdAt: new Date() });
      recheckFollowers();
      await vi.waitFor(() => expect(liveTodayCount().current()).toBe(4));
      await vi.waitFor(() => expect(liveLatestMovements(8).current()?.[0].label).toBe("Von nebenan"));
    } finally {
      stops.forEach((s) => s());
    }
  });
});

describe("each follower after writes", () => {
  test("a booking reads the changed article and the new movement in one transaction, and only those keys", async () => {
    const [, a2] = await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    await vi.waitFor(() => expect(liveTodayCount().current()).toBe(3));
    await vi.waitFor(() => expect(liveLatestMovements(8).current()?.length).toBe(3));
    await tick();
    const keyed = keyedReads();
    await bookMovement(a2, 2, "zugang");
    await vi.waitFor(() => expect(liveLatestMovements(8).current()?.length).toBe(4));
    await vi.waitFor(() => expect(liveTodayCount().current()).toBe(4));
    await until(liveArticles(), (all) => all[1].menge === 7);
    await tick();
    expect(keyed.transactions()).toEqual(["articles+movements"]);
    expect(keyed.keys("articles")).toEqual([a2]);
    expect(keyed.keys("movements")).toEqual([4]);
  });

  test("every follower holds what a fresh read of the database gives", async () => {
    const [a1, a2, a3] = await threeArticles();
    const s = (await getDb().sections.toArray())[0].id;
    await until(liveArticles(), (all) => all.length === 3);
    await until(liveSections(), (all) => all.length === 1);
    void liveTodayCount().current();
    void liveLatestMovements(8).current();
    for (let i = 0; i < 6; i++) await bookMovement([a1, a2, a3][i % 3], i % 2 ? -1 : 2, i % 2 ? "entnahme" : "zugang");
    await renameSection(s, "Halle 2");
    await deleteArticle(a3);
    await createArticle(articleInput({ artikelnummer: "A-4", sectionId: s, menge: 1 }));
    const db = getDb();
    await vi.waitFor(async () => {
      expect((await liveArticles().settled()).all).toEqual(await db.articles.toArray());
      expect((await liveSections().settled()).all).toEqual(await db.sections.toArray());
      expect(liveLatestMovements(8).current()).toEqual(await movementsNewestFirst(8));
      expect(liveTodayCount().current()).toBe(await db.movements.count());
    });
  });
});

describe("sameRecord and keepUnchanged", () => {
  const photo = (bytes: string) => new Blob([bytes], { type: "image/jpeg" });
  test.each<[string, unknown, unknown, boolean]>([
    ["equal fields", articleRecord({ name: "A" }), articleRecord({ name: "A" }), true],
    ["one field differs", articleRecord({ menge: 1 }), articleRecord({ menge: 2 }), false],
    ["dates by their time", { d: new Date(5) }, { d: new Date(5) }, true],
    ["dates that differ", { d: new Date(5) }, { d: new Date(6) }, false],
    ["photos of the same size and type", { bild: photo("abc") }, { bild: photo("xyz") }, true],
    ["photos of another size", { bild: photo("abc") }, { bild: photo("abcd") }, false],
    ["a photo and none", { bild: photo("abc") }, { bild: null }, false],
    ["nested lists", { p: [{ ist: 1 }] }, { p: [{ ist: 1 }] }, true],
    ["nested lists that differ", { p: [{ ist: 1 }] }, { p: [{ ist: 2 }] }, false],
    ["a field more", { a: 1 }, { a: 1, b: undefined }, false],
  ])("%s", (_label, a, b, same) => {
    expect(sameRecord(a, b)).toBe(same);
  });

  test("keepUnchanged keeps the old objects of equal records and gives the old list when nothing changed", () => {
    const before = [articleRecord({ id: 1 }), articleRecord({ id: 2 }), articleRecord({ id: 4 })];
    const fresh = [articleRecord({ id: 1 }), articleRecord({ id: 3 }), articleRecord({ id: 4, menge: 9 })];
    const kept = keepUnchanged(before, fresh);
    expect(kept[0]).toBe(before[0]);
    expect(kept[1]).toBe(fresh[1]);
    expect(kept[2]).toBe(fresh[2]);
    expect(keepUnchanged(before, before.map((a) => ({ ...a })))).toBe(before);
  });
});

describe("keysOfRangeSet", () => {
  test.each<[string, unknown, number[] | "all"]>([
    ["single keys", new RangeSet().addKeys([3, 1, 2]), [1, 2, 3]],
    ["empty set", new RangeSet(), []],
    ["cloned by the broadcast", structuredClone(new RangeSet().addKeys([4, 9])), [4, 9]],
    ["a range", new RangeSet(2, 5), "all"],
    ["the whole table", new RangeSet(-Infinity, [[]]), "all"],
    ["nothing", undefined, []],
  ])("%s", (_label, set, expected) => {
    const keys = keysOfRangeSet(set);
    expect(keys === "all" ? keys : [...keys].sort((a, b) => a - b)).toEqual(expected);
  });
});

describe("patchRecords", () => {
  const r = (id: number, v = 0) => ({ id, v });
  const all = [r(1), r(3), r(5)];

  test.each<[string, number[], Array<{ id: number; v: number } | undefined>, Array<[number, number]>]>([
    ["changed in place", [3], [r(3, 1)], [[1, 0], [3, 1], [5, 0]]],
    ["deleted", [3], [undefined], [[1, 0], [5, 0]]],
    ["added above all", [7], [r(7)], [[1, 0], [3, 0], [5, 0], [7, 0]]],
    ["added in between (a restore)", [4, 2], [r(4), r(2)], [[1, 0], [2, 0], [3, 0], [4, 0], [5, 0]]],
    ["a key that was and stays gone", [9], [undefined], [[1, 0], [3, 0], [5, 0]]],
  ])("%s", (_label, keys, rows, expected) => {
    expect(patchRecords(all, keys, rows).map((x) => [x.id, x.v])).toEqual(expected);
  });

  test("nothing changed: the same array", () => {
    expect(patchRecords(all, [3], [all[1]])).toBe(all);
  });
});
