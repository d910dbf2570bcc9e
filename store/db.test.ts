import Dexie from "dexie";
import { IDBFactory, IDBKeyRange } from "fake-indexeddb";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createArticle } from "./booking";
import { DATABASE_NAME, getDb, InventoryDatabase, resetDbForTests } from "./db";
import { movementsOfArticle } from "./queries";
import { articleInput } from "./testing";

const V1_STORES = {
  sections: "++id, name",
  articles: "++id, artikelnummer, name, sectionId",
  movements: "++id, articleId, typ, createdAt",
  inventuren: "++id, finishedAt",
};

const T = new Date("2026-03-01T10:00:00Z");

// Writes a profile the way the version-1 or version-2 program did: one price
// field `preis`, movements without `von`.
async function writeOldProfile(factory: IDBFactory, version: 1 | 2): Promise<void> {
  const old = new Dexie(DATABASE_NAME, { indexedDB: factory, IDBKeyRange });
  old.version(1).stores(V1_STORES);
  if (version === 2) old.version(2).stores({ meta: "key" });
  await old.open();
  await old.table("sections").add({ name: "Rohre", farbe: "#fbbf24", createdAt: T });
  await old.table("articles").bulkAdd([
    { artikelnummer: "A-1", name: "mit Preis", sectionId: 1, menge: 3, einheit: "m", mindestbestand: 1, lagerort: "L1", preis: 4.5, notiz: "n", createdAt: T, updatedAt: T },
    { artikelnummer: "A-2", name: "Preis 0", sectionId: 1, menge: 0, einheit: "m", mindestbestand: null, lagerort: "", preis: 0, notiz: "", createdAt: T, updatedAt: T },
    { artikelnummer: "A-3", name: "ohne Preis", sectionId: 1, menge: 1, einheit: "m", mindestbestand: null, lagerort: "", notiz: "", createdAt: T, updatedAt: T },
    { artikelnummer: "A-4", name: "Preis null", sectionId: 1, menge: 1, einheit: "m", mindestbestand: null, lagerort: "", preis: null, notiz: "", createdAt: T, updatedAt: T, lieferant: "alt" },
  ]);
  await old.table("movements").bulkAdd([
    { articleId: 1, label: "A-1 · mit Preis", einheit: "m", delta: 3, neuerBestand: 3, typ: "neu", notiz: "", von: "Jana", createdAt: T },
    { articleId: 1, label: "A-1 · mit Preis", einheit: "m", delta: -1, neuerBestand: 2, typ: "entnahme", notiz: "", createdAt: T },
    { articleId: 1, label: "A-1 · mit Preis", einheit: "m", delta: 1, neuerBestand: 3, typ: "zugang", notiz: "", von: null, createdAt: T },
  ]);
  await old.table("inventuren").add({ startedAt: T, finishedAt: T, positionen: [], differenzen: 0, wertdifferenz: 0 });
  if (version === 2) await old.table("meta").put({ key: "konto", wert: '{"name":"Jana"}' });
  old.close();
}

function nativeVersion(factory: IDBFactory): Promise<number> {
  return new Promise((resolve, reject) => {
    const req = factory.open(DATABASE_NAME);
    req.onsuccess = () => {
      const v = req.result.version;
      req.result.close();
      resolve(v);
    };
    req.onerror = () => reject(req.error);
  });
}

describe("version-3 upgrade", () => {
  let factory: IDBFactory;
  let db: InventoryDatabase | undefined;
  beforeEach(() => {
    factory = new IDBFactory();
  });
  afterEach(() => {
    db?.close();
    db = undefined;
    vi.restoreAllMocks();
  });

  test.each([1, 2] as const)("opens a version-%i profile with the new article and movement fields", async (version) => {
    await writeOldProfile(factory, version);
    db = new InventoryDatabase({ indexedDB: factory, IDBKeyRange });
    const articles = await db.articles.toArray();
    expect(db.verno).toBe(3);
    expect(await nativeVersion(factory)).toBe(30);

    const added = { vkPreis: null, lieferant: "", gewicht: null, masse: "", bild: null };
    expect(articles.map((a) => ({ ...a }))).toEqual([
      { id: 1, artikelnummer: "A-1", name: "mit Preis", sectionId: 1, menge: 3, einheit: "m", mindestbestand: 1, lagerort: "L1", notiz: "n", createdAt: T, updatedAt: T, ekPreis: 4.5, ...added },
      expect.objectContaining({ artikelnummer: "A-2", ekPreis: 0, ...added }),
      expect.objectContaining({ artikelnummer: "A-3", ekPreis: null, ...added }),
      expect.objectContaining({ artikelnummer: "A-4", ekPreis: null, ...added }),
    ]);
    for (const a of articles) expect(a).not.toHaveProperty("preis");

    const movements = await db.movements.toArray();
    expect(movements.map((m) => m.von)).toEqual(["Jana", "", ""]);
    expect(movements[0]).toMatchObject({ delta: 3, neuerBestand: 3, typ: "neu", createdAt: T });

    // Untouched tables keep their records; a version-1 profile gets an empty meta table.
    expect(await db.sections.toArray()).toEqual([{ id: 1, name: "Rohre", farbe: "#fbbf24", createdAt: T }]);
    expect(await db.inventuren.count()).toBe(1);
    expect(await db.meta.toArray()).toEqual(version === 2 ? [{ key: "konto", wert: '{"name":"Jana"}' }] : []);

    // The counters survive the upgrade.
    expect(await db.articles.add({ ...articleInput(), createdAt: T, updatedAt: T })).toBe(5);
  });

  test("a new profile opens at version 3 with five empty tables and runs no upgrade", async () => {
    db = new InventoryDatabase({ indexedDB: factory, IDBKeyRange });
    await db.open();
    expect(await nativeVersion(factory)).toBe(30);
    expect(db.tables.map((t) => t.name).sort()).toEqual(["articles", "inventuren", "meta", "movements", "sections"]);
    for (const t of db.tables) expect(await t.count()).toBe(0);
    expect(db.articles.schema.indexes.map((i) => i.name)).toEqual(["artikelnummer", "name", "sectionId"]);
    expect(db.movements.schema.indexes.map((i) => i.name)).toEqual(["articleId", "typ", "createdAt"]);
    expect(db.meta.schema.primKey.keyPath).toBe("key");
  });

  test("a failing upgrade leaves the profile at its old version with its data", async () => {
    await writeOldProfile(factory, 2);
    db = new InventoryDatabase({ indexedDB: factory, IDBKeyRange });
    const collectionProto = Object.getPrototypeOf(db.movements.toCollection());
    const realModify = collectionProto.modify;
    // The article step succeeds, the movement step fails.
    vi.spyOn(collectionProto, "modify")
      .mockImplementationOnce(function (this: unknown, ...args: unknown[]) {
        return realModify.apply(this, args);
      })
      .mockImplementationOnce(() => Promise.reject(new Error("Festplatte voll")));
    await expect(db.open()).rejects.toThrow(/Festplatte voll/);
    db.close();
    vi.restoreAllMocks();

    expect(await nativeVersion(factory)).toBe(20);
    const old = new Dexie(DATABASE_NAME, { indexedDB: factory, IDBKeyRange });
    old.version(1).stores(V1_STORES);
    old.version(2).stores({ meta: "key" });
    const a1 = await old.table("articles").get(1);
    old.close();
    expect(a1).toMatchObject({ preis: 4.5 });
    expect(a1).not.toHaveProperty("ekPreis");
  });
});

describe("ids are never handed out twice", () => {
  beforeEach(resetDbForTests);

  test("after the record with the highest id is deleted", async () => {
    const first = await createArticle(articleInput({ artikelnummer: "A", menge: 0 }));
    const last = await createArticle(articleInput({ artikelnummer: "B", menge: 5 }));
    await getDb().articles.delete(last);
    const next = await createArticle(articleInput({ artikelnummer: "C", menge: 0 }));
    expect(next).toBeGreaterThan(last);
    expect(first).toBeLessThan(last);
    // The deleted article's "neu" movement stays with its own id only.
    expect(await movementsOfArticle(next)).toEqual([]);
    expect(await movementsOfArticle(last)).toHaveLength(1);
  });

  test.each(["sections", "articles", "movements", "inventuren"] as const)("in %s after the table is cleared", async (name) => {
    const table = getDb()[name];
    const ids: number[] = [];
    for (let i = 0; i < 3; i++) ids.push(await (table.add as (r: object) => Promise<number>)({ n: i }));
    await table.clear();
    const next = await (table.add as (r: object) => Promise<number>)({ n: 9 });
    expect(next).toBeGreaterThan(Math.max(...ids));
  });

  test("after records were added with their own ids", async () => {
    const db = getDb();
    await db.movements.bulkAdd([
      { id: 7, articleId: 1, label: "", einheit: "", delta: 0, neuerBestand: 0, typ: "zugang", notiz: "", von: "", createdAt: new Date(0) },
      { id: 40, articleId: 1, label: "", einheit: "", delta: 0, neuerBestand: 0, typ: "zugang", notiz: "", von: "", createdAt: new Date(0) },
    ]);
    await db.movements.clear();
    const id = await db.movements.add({ articleId: 2, label: "", einheit: "", delta: 1, neuerBestand: 1, typ: "zugang", notiz: "", von: "", createdAt: new Date(0) });
    expect(id).toBe(41);
  });

  test("resetting for tests starts a fresh empty database", async () => {
    await createArticle(articleInput({ menge: 1 }));
    await resetDbForTests();
    expect(await getDb().articles.count()).toBe(0);
    expect(await createArticle(articleInput())).toBe(1);
  });
});
