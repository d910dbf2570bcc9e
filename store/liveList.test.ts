import Dexie, { RangeSet } from "dexie";
import { beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, deleteArticle, ensureSection } from "./booking";
import { getDb, InventoryDatabase, resetDbForTests } from "./db";
import { keysOfRangeSet, liveArticles, liveSections, patchRecords, type LiveList } from "./liveList";
import { deleteAllData } from "./sections";
import { articleInput } from "./testing";

beforeEach(resetDbForTests);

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
    const some = vi.spyOn(table, "bulkGet");
    const before = await until(liveArticles(), (all) => all.length === 3);

    await bookMovement(a2, 2, "zugang");
    const after = await until(liveArticles(), (all) => all[1].menge === 7);
    expect(after.map((a) => a.id)).toEqual([a1, a2, a3]);
    expect(after[0]).toBe(before[0]);
    expect(after[2]).toBe(before[2]);
    expect(whole).toHaveBeenCalledTimes(1);
    expect(some).toHaveBeenCalledWith([a2]);
    expect(liveArticles().current()?.get(a2)?.menge).toBe(7);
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
    // The other window's write: straight into the database, with no event here...
    const raw = await new Promise<IDBDatabase>((res, rej) => {
      const r = indexedDB.open("kistenwart");
      r.onsuccess = () => res(r.result);
      r.onerror = () => rej(r.error);
    });
    const stored = await getDb().articles.get(a3);
    await new Promise<void>((res, rej) => {
      const tx = raw.transaction("articles", "readwrite");
      tx.objectStore("articles").put({ ...stored, menge: 99 });
      tx.oncomplete = () => res();
      tx.onerror = () => rej(tx.error);
    });
    raw.close();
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

  test("a new database gets new lists", async () => {
    await threeArticles();
    await until(liveArticles(), (all) => all.length === 3);
    await resetDbForTests();
    await until(liveArticles(), (all) => all.length === 0);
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
