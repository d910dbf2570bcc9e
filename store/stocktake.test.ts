import { beforeEach, describe, expect, test } from "vitest";
import { bookMovement, createArticle } from "./booking";
import { getDb, resetDbForTests } from "./db";
import {
  NOTHING_COUNTED,
  STOCKTAKE_STORAGE_KEY,
  finishStocktake,
  newRunningStocktake,
  openRunningStocktake,
  readRunningStocktake,
  stocktakePositionsNow,
  writeRunningStocktake,
  isRunningStocktakeStored,
  type KeyValueStorage,
  type RunningStocktake,
} from "./stocktake";
import type { Article } from "./records";
import { articleInput } from "./testing";

beforeEach(resetDbForTests);

class MemoryStorage implements KeyValueStorage {
  items = new Map<string, string>();
  refuse = false;
  /** Drops writes without an error, as the desktop web view does on a full disk. */
  drop = false;
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    if (this.refuse) throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
    if (!this.drop) this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

describe("running stocktake in window storage", () => {
  const STARTED = "2026-12-14T07:30:00.000Z";

  test.each<[string, string | null, RunningStocktake | null]>([
    ["no key", null, null],
    ["not JSON", "{startedAt:", null],
    ["the JSON value null", "null", null],
    ["an array", "[]", null],
    ["no start time", '{"counts":{}}', null],
    ["a start time that is no time", '{"startedAt":"gestern","counts":{}}', null],
    ["a stored stocktake", `{"startedAt":"${STARTED}","counts":{"3":"12,5","7":""}}`, { startedAt: STARTED, counts: { "3": "12,5", "7": "" } }],
    ["counts missing", `{"startedAt":"${STARTED}"}`, { startedAt: STARTED, counts: {} }],
    ["entries that are no text are left out", `{"startedAt":"${STARTED}","counts":{"1":4,"2":null,"3":" 4 "}}`, { startedAt: STARTED, counts: { "3": " 4 " } }],
  ])("%s", (_label, text, expected) => {
    const storage = new MemoryStorage();
    if (text !== null) storage.items.set(STOCKTAKE_STORAGE_KEY, text);
    expect(readRunningStocktake(storage)).toEqual(expected);
    // Reading never rewrites or removes what is stored.
    expect(storage.getItem(STOCKTAKE_STORAGE_KEY)).toBe(text);
  });

  test("a key named __proto__ stays an entry and changes no prototype", () => {
    const storage = new MemoryStorage();
    storage.items.set(STOCKTAKE_STORAGE_KEY, `{"startedAt":"${STARTED}","counts":{"__proto__":"1","2":"3"}}`);
    const counts = readRunningStocktake(storage)!.counts;
    expect(Object.getPrototypeOf(counts)).toBe(Object.prototype);
    expect(Object.keys(counts)).toEqual(["2", "__proto__"]);
  });

  test("written whole as JSON without indentation, and read back as written", () => {
    const storage = new MemoryStorage();
    const running = { ...newRunningStocktake(new Date(STARTED)), counts: { "1": " 12,50 ", "2": "" } };
    writeRunningStocktake(running, storage);
    expect(storage.getItem(STOCKTAKE_STORAGE_KEY)).toBe(`{"startedAt":"${STARTED}","counts":{"1":" 12,50 ","2":""}}`);
    expect(readRunningStocktake(storage)).toEqual(running);
  });

  test("a refused write reaches the caller and leaves the stored stocktake as it was", () => {
    const storage = new MemoryStorage();
    writeRunningStocktake({ startedAt: STARTED, counts: { "1": "1" } }, storage);
    storage.refuse = true;
    expect(() => writeRunningStocktake({ startedAt: STARTED, counts: { "1": "2" } }, storage)).toThrow(/quota/);
    expect(readRunningStocktake(storage)?.counts).toEqual({ "1": "1" });
  });

  test("a write the storage drops without an error shows as not stored", () => {
    const storage = new MemoryStorage();
    const first = { startedAt: STARTED, counts: { "1": "1" } };
    writeRunningStocktake(first, storage);
    expect(isRunningStocktakeStored(first, storage)).toBe(true);
    storage.drop = true;
    const second = { startedAt: STARTED, counts: { "1": "2" } };
    writeRunningStocktake(second, storage);
    expect(isRunningStocktakeStored(second, storage)).toBe(false);
  });
});

describe("finishing a stocktake", () => {
  let storage: MemoryStorage;
  beforeEach(() => {
    storage = new MemoryStorage();
  });

  async function setUp(stocks: Array<[string, number, number | null]>) {
    const ids: number[] = [];
    for (const [nummer, menge, ekPreis] of stocks) {
      ids.push(await createArticle(articleInput({ artikelnummer: nummer, name: `Artikel ${nummer}`, menge, ekPreis })));
    }
    return ids;
  }

  function start(counts: Record<string, string>): RunningStocktake {
    const running = { startedAt: "2026-12-14T07:30:00.000Z", counts };
    writeRunningStocktake(running, storage);
    return running;
  }

  const finish = (running: RunningStocktake) => finishStocktake(running, storage);

  const stocktakeBookings = async () =>
    (await getDb().movements.where("typ").equals("inventur").toArray()).map((m) => [m.articleId, m.delta, m.neuerBestand, m.notiz]);
  const stocks = async () => (await getDb().articles.toArray()).map((a) => a.menge);

  test("books each difference as an inventur movement, keeps one record with every position, clears the running stocktake", async () => {
    const [a, b, c, d] = await setUp([["A", 10, 4.9], ["B", 5, null], ["C", 3, 1], ["D", 7, 1]]);
    const running = start({ [a]: "8", [b]: "6", [c]: "3", [d]: "zehn" });

    const id = await finish(running);

    expect(await stocks()).toEqual([8, 6, 3, 7]);
    expect(await stocktakeBookings()).toEqual([
      [a, -2, 8, "Inventur"],
      [b, 1, 6, "Inventur"],
    ]);
    const record = await getDb().inventuren.get(id);
    expect(record).toMatchObject({
      startedAt: new Date("2026-12-14T07:30:00.000Z"),
      differenzen: 2,
      wertdifferenz: -9.8,
    });
    expect(record!.finishedAt).toBeInstanceOf(Date);
    expect(record!.positionen.map((p) => [p.artikelnummer, p.soll, p.ist, p.diff, p.wertdiff])).toEqual([
      ["A", 10, 8, -2, -9.8],
      ["B", 5, 6, 1, 0],
      ["C", 3, 3, 0, 0],
    ]);
    expect(await getDb().inventuren.count()).toBe(1);
    expect(storage.getItem(STOCKTAKE_STORAGE_KEY)).toBeNull();
  });

  test("a booking made after counting changes the difference that is booked", async () => {
    const [a] = await setUp([["A", 10, null]]);
    const running = start({ [a]: "12,5" });
    await bookMovement(a, -4, "entnahme");

    await finish(running);

    expect(await stocks()).toEqual([12.5]);
    expect(await stocktakeBookings()).toEqual([[a, 6.5, 12.5, "Inventur"]]);
    expect((await getDb().inventuren.toArray())[0].positionen[0]).toMatchObject({ soll: 6, ist: 12.5, diff: 6.5 });
  });

  test.each([["a count beyond what the store holds exactly", "1e13"], ["a count too large for its value difference", "9e12"]])(
    "%s is left out of the finish, like text that is no number",
    async (_label, huge) => {
      const [a, b] = await setUp([["A", 10, null], ["B", 5, 2000]]);
      const running = start({ [a]: "8", [b]: huge });

      await finish(running);

      expect(await stocks()).toEqual([8, 5]);
      expect(await stocktakeBookings()).toEqual([[a, -2, 8, "Inventur"]]);
      expect((await getDb().inventuren.toArray())[0].positionen.map((p) => p.artikelnummer)).toEqual(["A"]);
    },
  );

  // Stocks and prices stored before quantities were checked: the count view shows "ungültig".
  test.each<[string, Partial<Article>]>([
    ["a stock", { menge: 1e300 }],
    ["a purchase price", { ekPreis: 1e300 }],
  ])("an article holding %s beyond what the store holds exactly is left out of the finish", async (_label, stored) => {
    const [a, b] = await setUp([["A", 10, null], ["B", 5, 2000]]);
    await getDb().articles.update(b, stored);
    const running = start({ [a]: "8", [b]: "6" });

    await finish(running);

    expect((await getDb().articles.get(b))).toMatchObject(stored);
    expect(await stocktakeBookings()).toEqual([[a, -2, 8, "Inventur"]]);
    expect((await getDb().inventuren.toArray())[0].positionen.map((p) => p.artikelnummer)).toEqual(["A"]);
  });

  test("a withdrawal between the question and the finish: the finish sets the counted stock, soll is the stock it found", async () => {
    const [a, b] = await setUp([["A", 10, 4.9], ["B", 5, null]]);
    const running = start({ [a]: "8", [b]: "5" });
    // What the question showed.
    expect((await stocktakePositionsNow(running.counts)).map((p) => p.position.diff)).toEqual([-2, 0]);
    await bookMovement(a, -3, "entnahme");
    await bookMovement(b, 2, "zugang");

    await finish(running);

    expect(await stocks()).toEqual([8, 5]);
    expect(await stocktakeBookings()).toEqual([
      [a, 1, 8, "Inventur"],
      [b, -2, 5, "Inventur"],
    ]);
    const [record] = await getDb().inventuren.toArray();
    expect(record.positionen.map((p) => [p.artikelnummer, p.soll, p.ist, p.diff, p.wertdiff])).toEqual([
      ["A", 7, 8, 1, 4.9],
      ["B", 7, 5, -2, 0],
    ]);
    expect([record.differenzen, record.wertdifferenz]).toEqual([2, 4.9]);
  });

  test("the entry of an article deleted during the stocktake is ignored", async () => {
    const [a, b] = await setUp([["A", 10, null], ["B", 5, null]]);
    const running = start({ [a]: "9", [b]: "1" });
    await getDb().articles.delete(b);

    await finish(running);

    expect(await stocktakeBookings()).toEqual([[a, -1, 9, "Inventur"]]);
    expect((await getDb().inventuren.toArray())[0].positionen.map((p) => p.artikelnummer)).toEqual(["A"]);
  });

  // A write refused halfway through (a full disk, or the program killed) must
  // leave neither some bookings without their record nor a record without them.
  test.each<[string, "movements" | "inventuren", (row: { articleId?: number }, ids: number[]) => boolean]>([
    ["the second booking", "movements", (m, [, b]) => m.articleId === b],
    ["the record after the last booking", "inventuren", () => true],
  ])("%s failing leaves nothing booked and no record, the stocktake keeps running, and finishing again books each once", async (_label, table, refuse) => {
    const ids = await setUp([["A", 10, null], ["B", 5, null], ["C", 3, null]]);
    const [a, b, c] = ids;
    const running = start({ [a]: "8", [b]: "6", [c]: "4" });
    const fail = (_key: unknown, row: { articleId?: number }) => {
      if (refuse(row, ids)) throw new Error("Datenträger voll");
    };
    getDb()[table].hook("creating", fail);

    await expect(finish(running)).rejects.toThrow("Datenträger voll");

    expect(await stocks()).toEqual([10, 5, 3]);
    expect(await stocktakeBookings()).toEqual([]);
    expect(await getDb().inventuren.count()).toBe(0);
    expect(readRunningStocktake(storage)).toEqual(running);

    getDb()[table].hook("creating").unsubscribe(fail);
    await finish(readRunningStocktake(storage)!);

    expect(await stocks()).toEqual([8, 6, 4]);
    expect(await stocktakeBookings()).toEqual([
      [a, -2, 8, "Inventur"],
      [b, 1, 6, "Inventur"],
      [c, 1, 4, "Inventur"],
    ]);
    const [record] = await getDb().inventuren.toArray();
    expect(record.positionen.map((p) => [p.artikelnummer, p.diff])).toEqual([["A", -2], ["B", 1], ["C", 1]]);
    expect(record.differenzen).toBe(3);
    expect(storage.getItem(STOCKTAKE_STORAGE_KEY)).toBeNull();
  });

  test("an article deleted after the question was asked is left out; with none left the finish writes nothing", async () => {
    const [a, b] = await setUp([["A", 10, null], ["B", 5, null]]);
    const running = start({ [a]: "8", [b]: "6" });
    expect(await stocktakePositionsNow(running.counts)).toHaveLength(2);
    await getDb().articles.delete(b);
    await getDb().articles.delete(a);

    await expect(finish(running)).rejects.toThrow(NOTHING_COUNTED);
    expect(await stocktakeBookings()).toEqual([]);
    expect(await getDb().inventuren.count()).toBe(0);
    expect(readRunningStocktake(storage)).toEqual(running);

    const [c] = await setUp([["C", 3, null]]);
    const again = start({ ...running.counts, [c]: "4" });
    await finish(again);
    expect(await stocktakeBookings()).toEqual([[c, 1, 4, "Inventur"]]);
    expect((await getDb().inventuren.toArray())[0].positionen.map((p) => p.artikelnummer)).toEqual(["C"]);
  });

  test("a stocktake whose record the history holds is finished: a second finish books nothing and adds no record", async () => {
    const [a] = await setUp([["A", 10, null]]);
    const running = start({ [a]: "8" });
    // The program ended after the record was written, before the key was removed.
    const id = await finishStocktake(running, new MemoryStorage());
    expect(readRunningStocktake(storage)).toEqual(running);

    expect(await finish(readRunningStocktake(storage)!)).toBe(id);

    expect(await stocktakeBookings()).toEqual([[a, -2, 8, "Inventur"]]);
    expect(await getDb().inventuren.count()).toBe(1);
    expect(storage.getItem(STOCKTAKE_STORAGE_KEY)).toBeNull();
  });

  test("a finish leaves a stocktake begun since in storage", async () => {
    const [a] = await setUp([["A", 10, null]]);
    const running = start({ [a]: "8" });
    const next = { startedAt: "2026-12-14T09:00:00.000Z", counts: { [a]: "7" } };
    writeRunningStocktake(next, storage);

    await finishStocktake(running, storage);

    expect(readRunningStocktake(storage)).toEqual(next);
    expect(await stocks()).toEqual([8]);
  });
});

describe("opening the stored stocktake", () => {
  test.each<[string, string | null, boolean, boolean]>([
    ["none stored", null, false, false],
    ["one still running", "2026-12-14T07:30:00.000Z", false, true],
    ["one whose record the history holds", "2026-12-14T07:30:00.000Z", true, false],
  ])("%s", async (_label, startedAt, recorded, runs) => {
    const storage = new MemoryStorage();
    const running = startedAt === null ? null : { startedAt, counts: { "1": "4" } };
    if (running) writeRunningStocktake(running, storage);
    // Another stocktake's record never ends this one.
    await getDb().inventuren.add({ startedAt: new Date("2026-12-01T07:30:00.000Z"), finishedAt: new Date("2026-12-01T09:00:00.000Z"), positionen: [], differenzen: 0, wertdifferenz: 0 });
    if (recorded) {
      await getDb().inventuren.add({ startedAt: new Date(startedAt!), finishedAt: new Date("2026-12-14T08:00:00.000Z"), positionen: [], differenzen: 0, wertdifferenz: 0 });
    }

    expect(await openRunningStocktake(storage)).toEqual(runs ? running : null);
    expect(readRunningStocktake(storage)).toEqual(runs ? running : null);
  });
});
