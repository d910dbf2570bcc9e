import Dexie, { type ObservabilitySet } from "dexie";
import { afterEach, beforeEach, describe, expect, it, test, vi } from "vitest";
import {
  bookMovement,
  createArticle,
  deleteArticle,
  ensureSection,
  isCritical,
  isStorableQuantity,
  MAX_QUANTITY,
  reorderQuantity,
  round3,
  stockValue,
  updateArticle,
} from "./booking";
import { DATABASE_NAME, getDb, InventoryDatabase, resetDbForTests } from "./db";
import { keysOfRangeSet } from "./liveList";
import { setMeta } from "./meta";
import { movementsOfArticle } from "./queries";
import type { ArticleInput } from "./records";
import { articleInput, failWritesWithQuota } from "./testing";
import { SECTION_COLOURS } from "./vocabulary";

beforeEach(resetDbForTests);
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function snapshot() {
  const db = getDb();
  return { articles: await db.articles.toArray(), movements: await db.movements.toArray() };
}

// Writes one record through IndexedDB itself, on a connection of its own.
function rawPut(store: string, value: object): Promise<void> {
  return new Promise((resolve, reject) => {
    const open = indexedDB.open(DATABASE_NAME);
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const conn = open.result;
      const tx = conn.transaction(store, "readwrite");
      tx.objectStore(store).put(value);
      tx.oncomplete = () => {
        conn.close();
        resolve();
      };
      tx.onerror = () => reject(tx.error);
    };
  });
}

// Records the IndexedDB transactions (their sorted store names) and requests
// ("store.method") made during `during(run)`, at the engine's own interface
// beneath the database library. Call before the database opens: the library
// binds the engine's transaction method then.
function watchEngine() {
  let recording: { transactions: string[][]; requests: string[] } | null = null;
  type Methods = Record<string, (...args: unknown[]) => unknown>;
  const count = <P extends object>(proto: P, method: string, storeOf: (self: P) => string) => {
    const original = (proto as unknown as Methods)[method];
    if (typeof original !== "function") return;
    vi.spyOn(proto as unknown as Methods, method).mockImplementation(function (this: P, ...args) {
      recording?.requests.push(`${storeOf(this)}.${method}`);
      return original.apply(this, args);
    });
  };
  for (const m of ["get", "getAll", "getKey", "getAllKeys", "getAllRecords", "put", "add", "delete", "clear", "count", "openCursor", "openKeyCursor"]) {
    count(IDBObjectStore.prototype, m, (s) => s.name);
    count(IDBIndex.prototype, m, (i) => i.objectStore.name);
  }
  const transaction = IDBDatabase.prototype.transaction;
  vi.spyOn(IDBDatabase.prototype, "transaction").mockImplementation(function (this: IDBDatabase, stores, ...rest) {
    recording?.transactions.push((typeof stores === "string" ? [stores] : [...stores]).sort());
    return transaction.call(this, stores, ...rest);
  });
  return {
    async during(run: () => Promise<unknown>) {
      const seen = (recording = { transactions: [], requests: [] });
      try {
        await run();
      } finally {
        recording = null;
      }
      return { transactions: seen.transactions, requests: seen.requests.sort() };
    },
  };
}

describe("round3", () => {
  test.each([
    [0.0625, 0.063],
    [-0.0625, -0.062],
    [1.2345, 1.235],
    [-1.2345, -1.234],
    [0.1 + 0.2, 0.3],
    [1.0005, 1.001],
    [2, 2],
    [-0.0004, 0],
  ])("%s → %s", (x, expected) => {
    expect(round3(x)).toBe(expected);
  });

  test("a result of zero is never negative zero", () => {
    expect(Object.is(round3(-0.0004), 0)).toBe(true);
  });

  test("at the edge of the storable range the result is still exact and finite", () => {
    expect(round3(MAX_QUANTITY)).toBe(MAX_QUANTITY);
    expect(round3(-MAX_QUANTITY)).toBe(-MAX_QUANTITY);
    expect(round3(1e308)).toBe(Number.POSITIVE_INFINITY);
  });
});

describe("isStorableQuantity", () => {
  test.each<[string, unknown, boolean]>([
    ["zero", 0, true],
    ["negative zero", -0, true],
    ["ordinary decimal", -12.345, true],
    ["largest magnitude", MAX_QUANTITY, true],
    ["largest negative magnitude", -MAX_QUANTITY, true],
    ["just beyond", MAX_QUANTITY + 0.01, false],
    ["just beyond, negative", -MAX_QUANTITY - 0.01, false],
    ["exponent notation far beyond", 1e308, false],
    ["not a number", Number.NaN, false],
    ["infinite", Number.NEGATIVE_INFINITY, false],
    ["a number as text", "5", false],
    ["null", null, false],
  ])("%s", (_label, x, expected) => {
    expect(isStorableQuantity(x)).toBe(expected);
  });
});

describe("stockValue and reorderQuantity", () => {
  test.each<[number, number | null, number]>([
    [3, 2.5, 7.5],
    [1000, null, 0],
    [-2, 4, -8],
    [0.001, 0.001, 0.000001],
  ])("stock %s at price %s is worth %s", (menge, ekPreis, expected) => {
    expect(stockValue({ menge, ekPreis })).toBe(expected);
  });

  it.each([
    { mindestbestand: 15, menge: 12, want: 18 },
    { mindestbestand: null, menge: 3, want: 0 },
    { mindestbestand: null, menge: -3, want: 3 },
    { mindestbestand: 5, menge: 10, want: 0 },
    { mindestbestand: 5, menge: 11, want: 0 },
    { mindestbestand: 0, menge: 0, want: 0 },
    { mindestbestand: 5, menge: -2, want: 12 },
    { mindestbestand: 2.5, menge: 1.25, want: 3.75 },
  ])("refill: min $mindestbestand, stock $menge → $want", ({ mindestbestand, menge, want }) => {
    expect(reorderQuantity({ mindestbestand, menge })).toBe(want);
  });
});

describe("isCritical", () => {
  test.each<[string, number, number | null | undefined, boolean]>([
    ["no minimum, stock 0", 0, null, false],
    ["no minimum, negative stock", -5, null, false],
    ["minimum absent", 0, undefined, false],
    ["minimum 0, stock 0", 0, 0, true],
    ["stock equal to minimum", 5, 5, true],
    ["stock just above minimum", 5.001, 5, false],
    ["negative stock, minimum 0", -1, 0, true],
  ])("%s", (_label, menge, mindestbestand, expected) => {
    expect(isCritical({ menge, mindestbestand: mindestbestand as number | null })).toBe(expected);
  });
});

describe("bookMovement", () => {
  test.each<[string, number, number, number, number]>([
    ["withdrawal larger than the stock empties it", 5, -8, 0, -5],
    ["withdrawal from stock 0 books a zero change", 0, -3, 0, 0],
    ["receipt keeps three decimals", 0.1, 0.2, 0.3, 0.2],
    ["receipt on a negative start stock is clamped at 0", -3, 1, 0, 3],
    ["withdrawal on a negative start stock", -3, -1, 0, 3],
    ["zero booking rounds a finer start stock", 1.23456, 0, 1.235, 0],
    ["zero booking rounding down gives a plain zero change", 1.2344, 0, 1.234, 0],
    ["ordinary receipt", 10, 2.5, 12.5, 2.5],
    ["change rounded to three decimals", 1, 0.00051, 1.001, 0.001],
  ])("%s", async (_label, start, delta, newStock, effective) => {
    const id = await createArticle(articleInput({ artikelnummer: "A-1", name: "Rohr", einheit: "m", menge: start }));
    expect(await bookMovement(id, delta, delta < 0 ? "entnahme" : "zugang", "Notiz")).toBe(newStock);
    expect((await getDb().articles.get(id))?.menge).toBe(newStock);
    const last = (await movementsOfArticle(id)).at(-1)!;
    expect(last).toMatchObject({ articleId: id, label: "A-1 · Rohr", einheit: "m", neuerBestand: newStock, notiz: "Notiz" });
    expect(Object.is(last.delta, effective)).toBe(true);
  });

  test("writes stock, change time and one movement with type, note and booking person", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-05-01T08:00:00Z"));
    const id = await createArticle(articleInput({ menge: 4, mindestbestand: 2, lagerort: "Regal" }));
    const before = (await getDb().articles.get(id))!;
    await setMeta("konto", '{"name":"Jana","email":"j@example.de"}');
    vi.setSystemTime(new Date("2026-05-02T09:30:00Z"));

    await bookMovement(id, -1, "entnahme");

    const after = (await getDb().articles.get(id))!;
    expect(after).toEqual({ ...before, menge: 3, updatedAt: new Date("2026-05-02T09:30:00Z") });
    expect(after.updatedAt).toBeInstanceOf(Date);
    const movements = await movementsOfArticle(id);
    expect(movements).toHaveLength(2);
    expect(movements[1]).toEqual({
      id: movements[1].id,
      articleId: id,
      label: "T-1 · Testartikel",
      einheit: "Stück",
      delta: -1,
      neuerBestand: 3,
      typ: "entnahme",
      notiz: "",
      von: "Jana",
      createdAt: new Date("2026-05-02T09:30:00Z"),
    });
  });

  test("one booking is one transaction: the booking person, the article read and written, the movement added", async () => {
    const engine = watchEngine();
    const id = await createArticle(articleInput({ menge: 1 }));
    await setMeta("konto", '{"name":"Jana"}');
    // The first booking of the window and one after it cost the same.
    for (const stock of [2, 3]) {
      const traffic = await engine.during(() => bookMovement(id, 1, "zugang"));
      expect(traffic).toEqual({
        transactions: [["articles", "meta", "movements"]],
        requests: ["articles.get", "articles.put", "meta.get", "movements.add"],
      });
      expect((await movementsOfArticle(id)).at(-1)).toMatchObject({ neuerBestand: stock, von: "Jana" });
    }
  });

  test("the committed booking names the article's key and the new movement's key, as the open lists follow them", async () => {
    const id = await createArticle(articleInput({ menge: 1 }));
    const reported: ObservabilitySet[] = [];
    const listen = (parts: ObservabilitySet) => void reported.push(parts);
    Dexie.on("storagemutated", listen);
    try {
      await bookMovement(id, 1, "zugang");
    } finally {
      Dexie.on.storagemutated.unsubscribe(listen);
    }
    const movementId = (await movementsOfArticle(id)).at(-1)!.id;
    const part = (table: string) => `idb://${DATABASE_NAME}/${table}/`;
    expect(reported.map((p) => [keysOfRangeSet(p[part("articles")]), keysOfRangeSet(p[part("movements")])])).toEqual([[[id], [movementId]]]);
  });

  test("a booking person that cannot be read does not stop the booking, and is read again next time", async () => {
    const id = await createArticle(articleInput({ menge: 1 }));
    await setMeta("konto", '{"name":"Jana"}');
    vi.spyOn(getDb().meta, "get").mockRejectedValueOnce(new Error("kaputt"));
    expect(await bookMovement(id, 1, "zugang")).toBe(2);
    await bookMovement(id, 1, "zugang");
    expect((await movementsOfArticle(id)).slice(1).map((m) => m.von)).toEqual(["", "Jana"]);
  });

  test("the booking person follows every change of meta, from any connection", async () => {
    const id = await createArticle(articleInput({ menge: 1 }));
    await bookMovement(id, 1, "zugang");
    await bookMovement(id, 1, "zugang");
    await setMeta("konto", '{"name":"Jana"}');
    await bookMovement(id, 1, "zugang");
    await getDb().meta.put({ key: "konto", wert: '{"name":"","email":"o@example.de"}' });
    await bookMovement(id, 1, "zugang");
    // Another window writes through a connection of its own.
    const other = new InventoryDatabase();
    await other.meta.put({ key: "konto", wert: '{"name":"Ole"}' });
    other.close();
    await bookMovement(id, 1, "zugang");
    await bookMovement(id, 1, "zugang");
    // A write the database library never reports: straight through the engine.
    await rawPut("meta", { key: "konto", wert: '{"name":"Pia"}' });
    await bookMovement(id, 1, "zugang");
    expect((await movementsOfArticle(id)).slice(1).map((m) => m.von)).toEqual(["", "", "Jana", "o@example.de", "Ole", "Ole", "Pia"]);
  });

  test("two bookings on one article started together lose neither change", async () => {
    const id = await createArticle(articleInput({ menge: 5 }));
    const results = await Promise.all([bookMovement(id, -4, "entnahme"), bookMovement(id, -4, "entnahme"), bookMovement(id, 10, "zugang")]);
    expect(results).toEqual([1, 0, 10]);
    expect((await getDb().articles.get(id))?.menge).toBe(10);
    const booked = (await movementsOfArticle(id)).slice(1);
    expect(booked.map((m) => [m.delta, m.neuerBestand])).toEqual([[-4, 1], [-1, 0], [10, 10]]);
  });

  test("an unknown article raises 'Artikel nicht gefunden' and writes nothing", async () => {
    const id = await createArticle(articleInput({ menge: 2 }));
    const gone = await createArticle(articleInput({ artikelnummer: "T-2", menge: 2 }));
    await getDb().articles.delete(gone);
    const before = await snapshot();
    for (const missing of [gone, 999, Number.NaN]) {
      await expect(bookMovement(missing, 1, "zugang")).rejects.toThrow(new Error("Artikel nicht gefunden"));
    }
    expect(await snapshot()).toEqual(before);
    expect(id).toBe(1);
  });

  test.each<[string, number, number]>([
    ["a change of NaN", 2, Number.NaN],
    ["a change of +∞", 2, Number.POSITIVE_INFINITY],
    ["a change of −∞", 2, Number.NEGATIVE_INFINITY],
    ["a receipt of 1e308", 2, 1e308],
    ["a withdrawal of 1e308", 2, -1e308],
    ["a change just beyond the exact range", 0, MAX_QUANTITY + 0.01],
    ["a receipt whose result leaves the exact range", MAX_QUANTITY, 1],
  ])("%s is refused and writes nothing", async (_label, menge, delta) => {
    const id = await createArticle(articleInput({ menge }));
    const before = await snapshot();
    await expect(bookMovement(id, delta, "zugang")).rejects.toThrow(new Error("Ungültige Menge"));
    expect(await snapshot()).toEqual(before);
  });

  test.each<[string, number, number]>([
    ["a stock of NaN", Number.NaN, 1],
    ["a stock of ∞", Number.POSITIVE_INFINITY, -1],
    ["a stock so negative that the effective change leaves the range", -1e20, 1],
  ])("a booking on %s stored before quantities were checked is refused and writes nothing", async (_label, menge, delta) => {
    const id = await getDb().articles.add({ ...articleInput({ menge }), createdAt: new Date(), updatedAt: new Date() });
    const before = await snapshot();
    await expect(bookMovement(id, delta, "zugang")).rejects.toThrow(new Error("Ungültige Menge"));
    expect(await snapshot()).toEqual(before);
  });

  test("the largest storable receipt and a withdrawal after it stay finite", async () => {
    const id = await createArticle(articleInput({ menge: 0 }));
    expect(await bookMovement(id, MAX_QUANTITY, "zugang")).toBe(MAX_QUANTITY);
    expect(await bookMovement(id, -1, "entnahme")).toBe(MAX_QUANTITY - 1);
    expect((await movementsOfArticle(id)).map((m) => m.delta)).toEqual([MAX_QUANTITY, -1]);
  });

  test("a failing movement write undoes the stock change", async () => {
    const id = await createArticle(articleInput({ menge: 2 }));
    const before = await snapshot();
    vi.spyOn(getDb().movements, "add").mockRejectedValueOnce(new Error("Speicher voll"));
    await expect(bookMovement(id, 1, "zugang")).rejects.toThrow("Speicher voll");
    expect(await snapshot()).toEqual(before);
  });

  test("earlier movements keep the old label after a rename; the next booking uses the new one", async () => {
    const id = await createArticle(articleInput({ artikelnummer: "A-1", name: "Alt", menge: 1 }));
    await bookMovement(id, 1, "zugang");
    await getDb().articles.update(id, { name: "Neu" });
    await bookMovement(id, 1, "zugang");
    expect((await movementsOfArticle(id)).map((m) => m.label)).toEqual(["A-1 · Alt", "A-1 · Alt", "A-1 · Neu"]);
  });
});

describe("createArticle", () => {
  test("stores every field as given, a start stock above 0 gets its own 'neu' movement", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    const now = new Date("2026-04-01T12:00:00Z");
    vi.setSystemTime(now);
    await setMeta("konto", '{"name":"","email":"j@example.de"}');
    const input = articleInput({ artikelnummer: "K-1", name: "Schraube", menge: 1.23456, einheit: "Paket", mindestbestand: 0, ekPreis: 0.1, vkPreis: 0.2, lieferant: "L", gewicht: 0.5, masse: "M8", notiz: "x" });
    const id = await createArticle(input);

    const stored = await getDb().articles.get(id);
    expect(stored).toEqual({ ...input, id, createdAt: now, updatedAt: now });
    expect(stored?.createdAt).toBeInstanceOf(Date);
    expect(await movementsOfArticle(id)).toEqual([
      { id: 1, articleId: id, label: "K-1 · Schraube", einheit: "Paket", delta: 1.23456, neuerBestand: 1.23456, typ: "neu", notiz: "Artikel angelegt", von: "j@example.de", createdAt: now },
    ]);
    expect(await bookMovement(id, 0, "zugang")).toBe(1.235);
  });

  test.each([0, -3])("a start stock of %s is stored as given without a movement", async (menge) => {
    const id = await createArticle(articleInput({ menge }));
    expect((await getDb().articles.get(id))?.menge).toBe(menge);
    expect(await getDb().movements.count()).toBe(0);
  });

  test("ignores an id or time stamps in the caller's object", async () => {
    await createArticle(articleInput());
    const sneaky = { ...articleInput({ artikelnummer: "X" }), id: 1, createdAt: new Date(0) };
    const id = await createArticle(sneaky);
    expect(id).toBe(2);
    expect((await getDb().articles.get(1))?.artikelnummer).toBe("T-1");
    expect((await getDb().articles.get(2))?.createdAt.getTime()).not.toBe(0);
  });

  test.each<[string, Partial<ArticleInput>]>([
    ["start stock NaN", { menge: Number.NaN }],
    ["start stock ∞", { menge: Number.POSITIVE_INFINITY }],
    ["start stock 1e308", { menge: 1e308 }],
    ["start stock −1e308", { menge: -1e308 }],
    ["start stock just beyond the exact range", { menge: MAX_QUANTITY + 0.01 }],
    ["minimum 1e308", { mindestbestand: 1e308 }],
    ["purchase price 1e308", { ekPreis: 1e308 }],
    ["selling price ∞", { vkPreis: Number.POSITIVE_INFINITY }],
    ["weight NaN", { gewicht: Number.NaN }],
  ])("%s is refused and nothing is stored", async (_label, fields) => {
    await expect(createArticle(articleInput(fields))).rejects.toThrow(new Error("Ungültige Menge"));
    expect(await snapshot()).toEqual({ articles: [], movements: [] });
  });

  test("a start stock of -0 is stored as 0", async () => {
    const id = await createArticle(articleInput({ menge: -0, mindestbestand: -0 }));
    const stored = (await getDb().articles.get(id))!;
    expect(Object.is(stored.menge, 0)).toBe(true);
    expect(Object.is(stored.mindestbestand, 0)).toBe(true);
  });

  test("a failing movement write leaves no article behind", async () => {
    vi.spyOn(getDb().movements, "add").mockRejectedValueOnce(new Error("Speicher voll"));
    await expect(createArticle(articleInput({ menge: 5 }))).rejects.toThrow("Speicher voll");
    expect(await snapshot()).toEqual({ articles: [], movements: [] });
    // The next creation works and the journal explains its stock.
    const id = await createArticle(articleInput({ menge: 5 }));
    expect((await movementsOfArticle(id)).map((m) => [m.typ, m.delta])).toEqual([["neu", 5]]);
  });
});

describe("updateArticle", () => {
  test("writes the master data and a new change time; stock, creation time and journal stay", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date("2026-05-01T08:00:00Z"));
    const id = await createArticle(articleInput({ menge: 4, einheit: "m" }));
    const before = await snapshot();
    vi.setSystemTime(new Date("2026-05-02T09:00:00Z"));
    const { menge: _m, ...master } = articleInput({ artikelnummer: "N-1", name: "Neu", einheit: "kg", ekPreis: -0, sectionId: 42 });
    // Stock, id and time stamps in the caller's object are not written.
    await updateArticle(id, { ...master, menge: 99, id: 7, createdAt: new Date(0) } as typeof master);
    const after = (await getDb().articles.get(id))!;
    expect(after).toEqual({ ...before.articles[0], ...master, ekPreis: 0, updatedAt: new Date("2026-05-02T09:00:00Z") });
    expect(Object.is(after.ekPreis, 0)).toBe(true);
    expect((await snapshot()).movements).toEqual(before.movements);
  });

  test.each<[string, number, Partial<ArticleInput>, string]>([
    ["a deleted article", 2, {}, "Artikel nicht gefunden"],
    ["an id that is no number", Number.NaN, {}, "Artikel nicht gefunden"],
    ["a purchase price of 1e308", 1, { ekPreis: 1e308 }, "Ungültige Menge"],
    ["a minimum of −∞", 1, { mindestbestand: Number.NEGATIVE_INFINITY }, "Ungültige Menge"],
  ])("%s is refused and nothing is written", async (_label, target, fields, message) => {
    await createArticle(articleInput({ menge: 1 }));
    await deleteArticle(await createArticle(articleInput({ artikelnummer: "T-2" })));
    const before = await snapshot();
    const { menge: _m, ...master } = articleInput({ name: "Anders", ...fields });
    await expect(updateArticle(target, master)).rejects.toThrow(new Error(message));
    expect(await snapshot()).toEqual(before);
  });
});

describe("deleteArticle", () => {
  test("removes the article and keeps its movements; a missing one is no error", async () => {
    const keep = await createArticle(articleInput({ menge: 1 }));
    const gone = await createArticle(articleInput({ artikelnummer: "T-2", menge: 2 }));
    await bookMovement(gone, -1, "entnahme");
    const journal = (await snapshot()).movements;
    await deleteArticle(gone);
    await deleteArticle(gone);
    await deleteArticle(Number.NaN);
    const after = await snapshot();
    expect(after.articles.map((a) => a.id)).toEqual([keep]);
    expect(after.movements).toEqual(journal);
  });
});

describe("ensureSection", () => {
  test.each<[string, string, boolean]>([
    ["lower case", "rohre", true],
    ["upper case", "ROHRE", true],
    ["non-ASCII letters", "ÄRGER", true],
    ["surrounding blank (no trimming)", " Rohre", false],
    ["different name", "Platten", false],
  ])("%s", async (_label, name, found) => {
    const rohre = await ensureSection("Rohre");
    const aerger = await ensureSection("ärger");
    const id = await ensureSection(name);
    const sections = await getDb().sections.toArray();
    if (found) {
      expect([rohre, aerger]).toContain(id);
      expect(sections.map((s) => s.name)).toEqual(["Rohre", "ärger"]);
    } else {
      expect(sections.map((s) => [s.id, s.name, s.farbe])).toEqual([
        [rohre, "Rohre", SECTION_COLOURS[0]],
        [aerger, "ärger", SECTION_COLOURS[1]],
        [id, name, SECTION_COLOURS[2]],
      ]);
    }
  });

  test("the colour follows the number of sections modulo 8", async () => {
    for (let i = 0; i < 9; i++) await ensureSection(`S${i}`);
    const tenth = await ensureSection("Neu");
    expect((await getDb().sections.get(tenth))?.farbe).toBe("#38bdf8");
  });

  test("after a deletion a colour comes again", async () => {
    await ensureSection("A");
    const b = await ensureSection("B");
    await ensureSection("C");
    await getDb().sections.delete(b);
    const d = await ensureSection("D");
    expect((await getDb().sections.get(d))?.farbe).toBe(SECTION_COLOURS[2]);
  });

  test("two overlapping calls for the same new name make one section", async () => {
    const ids = await Promise.all([ensureSection("Rohre"), ensureSection("rohre")]);
    expect(ids[0]).toBe(ids[1]);
    expect(await getDb().sections.count()).toBe(1);
  });

  test("a failed call does not block the next one", async () => {
    vi.spyOn(getDb().sections, "add").mockRejectedValueOnce(new Error("Speicher voll"));
    await expect(ensureSection("A")).rejects.toThrow("Speicher voll");
    expect(await ensureSection("A")).toBeGreaterThan(0);
  });
});

describe("a full disk", () => {
  test("every write is refused with the engine's quota error and earlier data stays as it was", async () => {
    const s = await ensureSection("Rohre");
    const id = await createArticle(articleInput({ sectionId: s, menge: 3 }));
    const db = getDb();
    const before = { a: await db.articles.toArray(), m: await db.movements.toArray(), s: await db.sections.toArray() };
    await failWritesWithQuota(db);
    for (const write of [
      () => createArticle(articleInput({ artikelnummer: "N", menge: 1 })),
      () => bookMovement(id, 2, "zugang"),
      () => updateArticle(id, articleInput({ name: "neu" })),
      () => deleteArticle(id),
      () => ensureSection("Neu"),
    ]) {
      await expect(write()).rejects.toMatchObject({ name: "QuotaExceededError" });
    }
    expect({ a: await db.articles.toArray(), m: await db.movements.toArray(), s: await db.sections.toArray() }).toEqual(before);
  });
});
