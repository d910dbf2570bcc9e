import Dexie from "dexie";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { addSection, bookMovement, createArticle, deleteAllData, ensureSection, finishStocktake, setMeta } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput } from "@/store/testing";
import type { Article } from "@/store";
import { ARTICLE_FIELDS, buildBackupDocument, exportBackupJson, readIsoTime, restoreBackupJson, type FieldTable } from "./backup";

// Node has no FileReader; this one gives the data URL a browser's would.
class NodeFileReader {
  result: string | null = null;
  error: Error | null = null;
  onload: (() => void) | null = null;
  onerror: (() => void) | null = null;
  readAsDataURL(blob: Blob) {
    blob.arrayBuffer().then((buf) => {
      this.result = `data:${blob.type || "application/octet-stream"};base64,${Buffer.from(buf).toString("base64")}`;
      this.onload?.();
    });
  }
}

const JPEG = new Uint8Array([0xff, 0xd8, 0xff, 0xe0, 0x00, 0x10, 0x4a, 0x46, 0x49, 0x46, 0x00, 0x80, 0xff, 0xd9]);
const T = new Date("2026-12-14T09:30:00.250Z");

beforeEach(async () => {
  vi.stubGlobal("FileReader", NodeFileReader);
  await resetDbForTests();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function tables() {
  const db = getDb();
  const [sections, articles, movements, inventuren, meta] = await Promise.all([
    db.sections.toArray(), db.articles.toArray(), db.movements.toArray(), db.inventuren.toArray(), db.meta.toArray(),
  ]);
  return { sections, articles, movements, inventuren, meta };
}

// Photos compared by bytes and type: Blob equality says nothing.
async function comparable(t: Awaited<ReturnType<typeof tables>>) {
  const articles = await Promise.all(
    t.articles.map(async (a) => ({ ...a, bild: a.bild ? { type: a.bild.type, bytes: [...new Uint8Array(await a.bild.arrayBuffer())] } : null })),
  );
  return { ...t, articles };
}

async function fillDatabase() {
  const rohre = await ensureSection("Rohre");
  const id = await createArticle(articleInput({ artikelnummer: "R-1", name: "Rohr „DN 50“", sectionId: rohre, menge: 4, ekPreis: 1.5, notiz: "a\nb" }));
  await getDb().articles.update(id, { bild: new Blob([JPEG], { type: "image/jpeg" }) });
  await createArticle(articleInput({ artikelnummer: "P-1", sectionId: rohre, menge: 0 }));
  await getDb().inventuren.add({
    startedAt: T, finishedAt: T, differenzen: 1, wertdifferenz: -1.5,
    positionen: [{ artikelnummer: "R-1", name: "Rohr", einheit: "m", soll: 4, ist: 3, diff: -1, wertdiff: -1.5 }],
  } as never);
}

describe("exportBackupJson", () => {
  test("an empty database: marker, version, export time and four empty lists, two-blank indentation", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(T);
    expect(await exportBackupJson()).toBe(
      '{\n  "app": "kistenwart",\n  "version": 2,\n  "exportedAt": "2026-12-14T09:30:00.250Z",\n' +
        '  "sections": [],\n  "articles": [],\n  "movements": [],\n  "inventuren": []\n}',
    );
  });

  test("articles carry their photo as a data URL as last member, or null; times as ISO text", async () => {
    await fillDatabase();
    const doc = JSON.parse(await exportBackupJson());
    expect(doc.articles.map((a: Record<string, unknown>) => [Object.keys(a).at(-1), a.bildDataUrl])).toEqual([
      ["bildDataUrl", `data:image/jpeg;base64,${Buffer.from(JPEG).toString("base64")}`],
      ["bildDataUrl", null],
    ]);
    expect(doc.articles[0]).not.toHaveProperty("bild");
    expect(doc.inventuren[0].startedAt).toBe("2026-12-14T09:30:00.250Z");
    expect(doc.sections[0].createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });
});

describe("restoreBackupJson", () => {
  test("backup → restore into another database gives identical tables, photos byte for byte, ids kept", async () => {
    await fillDatabase();
    const source = await comparable(await tables());
    const text = await exportBackupJson();
    await resetDbForTests();
    await ensureSection("Wird ersetzt");
    await restoreBackupJson(text);
    expect(await comparable(await tables())).toEqual(source);
    // The next new ids lie above every restored one.
    expect(await createArticle(articleInput({ menge: 1 }))).toBe(3);
    expect((await getDb().movements.toArray()).at(-1)!.id).toBe(2);
  });

  test("theme, AI key, running stocktake and meta entries survive a restore", async () => {
    const storage = new Map([["kistenwart.theme", "light"], ["kistenwart.apikey", "k"], ["kistenwart.inventur", '{"counts":{}}']]);
    const setItem = vi.fn();
    vi.stubGlobal("localStorage", { getItem: (k: string) => storage.get(k) ?? null, setItem, removeItem: setItem, clear: setItem });
    await setMeta("konto", '{"name":"Jana"}');
    await restoreBackupJson('{"app":"kistenwart","sections":[]}');
    expect(setItem).not.toHaveBeenCalled();
    expect(await getDb().meta.toArray()).toEqual([{ key: "konto", wert: '{"name":"Jana"}' }]);
  });

  test("an older backup: preis becomes ekPreis, missing fields get their defaults, movements without von get ''", async () => {
    await restoreBackupJson(JSON.stringify({
      app: "kistenwart", version: 1,
      sections: [{ id: 2, name: "Rohre", farbe: "#fbbf24", createdAt: T.toISOString() }],
      articles: [
        { id: 5, artikelnummer: "A", name: "a", sectionId: 2, menge: 1, einheit: "m", mindestbestand: null, lagerort: "", preis: 4.5, notiz: "", createdAt: T.toISOString(), updatedAt: T.toISOString() },
        { id: 6, artikelnummer: "B", name: "b", sectionId: 2, menge: 1, einheit: "m", mindestbestand: 0, lagerort: "", preis: 0, ekPreis: null, notiz: "", createdAt: T.toISOString(), updatedAt: T.toISOString(), bildDataUrl: "" },
      ],
      movements: [{ id: 9, articleId: 5, label: "A · a", einheit: "m", delta: 1, neuerBestand: 1, typ: "neu", notiz: "", createdAt: T.toISOString() }],
    }));
    const { articles, movements, inventuren } = await tables();
    expect(articles).toEqual([
      { id: 5, artikelnummer: "A", name: "a", sectionId: 2, menge: 1, einheit: "m", mindestbestand: null, lagerort: "", ekPreis: 4.5, vkPreis: null, lieferant: "", gewicht: null, masse: "", bild: null, notiz: "", createdAt: T, updatedAt: T },
      expect.objectContaining({ id: 6, ekPreis: 0, mindestbestand: 0, bild: null }),
    ]);
    expect(articles[0]).not.toHaveProperty("preis");
    expect(movements[0]).toMatchObject({ id: 9, von: "", createdAt: T });
    expect(inventuren).toEqual([]);
  });

  test.each([
    ["a JSON object with another marker", '{"app":"andere","sections":[]}', "Das ist keine gültige Kistenbote-Sicherung."],
    ["a JSON list", "[]", "Das ist keine gültige Kistenbote-Sicherung."],
    ["JSON null", "null", "Das ist keine gültige Kistenbote-Sicherung."],
    ["text that is no JSON", "kein json", /JSON/],
    ["a list member that is no list", '{"app":"kistenwart","movements":{}}', "Die Sicherung enthält unter „movements“ keine Liste."],
  ])("%s is refused and changes nothing", async (_label, text, message) => {
    await fillDatabase();
    const before = await comparable(await tables());
    await expect(restoreBackupJson(text)).rejects.toThrow(message);
    expect(await comparable(await tables())).toEqual(before);
  });

  const iso = T.toISOString();
  const good = {
    section: { id: 1, name: "S", farbe: "#fbbf24", createdAt: iso },
    article: { id: 1, artikelnummer: "A", name: "a", sectionId: 1, menge: 1, einheit: "m", mindestbestand: null, lagerort: "", ekPreis: null, notiz: "", createdAt: iso, updatedAt: iso, bildDataUrl: null },
    movement: { id: 1, articleId: 1, label: "A · a", einheit: "m", delta: 1, neuerBestand: 1, typ: "zugang", notiz: "", von: "", createdAt: iso },
    stocktake: { id: 1, startedAt: iso, finishedAt: iso, differenzen: 0, wertdifferenz: 0, positionen: [{ artikelnummer: "A", name: "a", einheit: "m", soll: 1, ist: 1, diff: 0, wertdiff: 0 }] },
  };
  const doc = (over: Partial<Record<"sections" | "articles" | "movements" | "inventuren", unknown[]>>) =>
    JSON.stringify({ app: "kistenwart", sections: [good.section], articles: [good.article], movements: [good.movement], inventuren: [good.stocktake], ...over });
  const LIMIT = 2 ** 52;
  const at = (list: string, pos: number, problem: string) =>
    `Die Sicherung enthält einen ungültigen Eintrag: Liste „${list}“, Position ${pos}: ${problem}`;

  test.each([
    ["a section without createdAt", doc({ sections: [good.section, { ...good.section, id: 2, createdAt: undefined }] }), at("sections", 2, "„createdAt“ ist kein lesbarer Zeitpunkt.")],
    ["an article with an unreadable updatedAt", doc({ articles: [{ ...good.article, updatedAt: "gestern" }] }), at("articles", 1, "„updatedAt“ ist kein lesbarer Zeitpunkt.")],
    ["an article with a time stamp as number", doc({ articles: [{ ...good.article, createdAt: 1765700000000 }] }), at("articles", 1, "„createdAt“ ist kein lesbarer Zeitpunkt.")],
    ["an article with stock as text", doc({ articles: [good.article, { ...good.article, id: 2, menge: "4" }] }), at("articles", 2, "„menge“ ist keine gültige Zahl.")],
    ["an article without stock", doc({ articles: [{ ...good.article, menge: null }] }), at("articles", 1, "„menge“ ist keine gültige Zahl.")],
    ["an article with a price as text", doc({ articles: [{ ...good.article, vkPreis: "4,50" }] }), at("articles", 1, "„vkPreis“ ist keine gültige Zahl.")],
    ["an old price beyond three exact decimals", doc({ articles: [{ ...good.article, ekPreis: undefined, preis: 1e300 }] }), at("articles", 1, "„preis“ 1e+300 ist keine gültige Zahl.")],
    ["a photo address that is no data URL", doc({ articles: [{ ...good.article, bildDataUrl: "https://example.org/a.jpg" }] }), at("articles", 1, "„bildDataUrl“ ist keine Daten-URL.")],
    ["a movement without change", doc({ movements: [{ ...good.movement, delta: undefined }] }), at("movements", 1, "„delta“ ist keine gültige Zahl.")],
    ["a movement with an unreadable time", doc({ movements: [good.movement, good.movement, { ...good.movement, createdAt: "31.12.2026" }] }), at("movements", 3, "„createdAt“ ist kein lesbarer Zeitpunkt.")],
    ["a stocktake without finishedAt", doc({ inventuren: [{ ...good.stocktake, finishedAt: null }] }), at("inventuren", 1, "„finishedAt“ ist kein lesbarer Zeitpunkt.")],
    ["a stocktake position without count", doc({ inventuren: [{ ...good.stocktake, positionen: [{ ...good.stocktake.positionen[0], ist: null }] }] }), at("inventuren", 1, "„positionen[1].ist“ ist keine gültige Zahl.")],
    ["a list element that is no record", doc({ movements: [good.movement, 7] }), at("movements", 2, "kein Datensatz.")],
    // Texts of another kind, movement kinds, ids and references: each would blank a page or spoil the profile.
    ["a movement note as number", doc({ movements: [{ ...good.movement, notiz: 5 }] }), at("movements", 1, "„notiz“ ist kein Text.")],
    ["a movement label as object", doc({ movements: [{ ...good.movement, label: { a: 1 } }] }), at("movements", 1, "„label“ ist kein Text.")],
    ["a movement unit as object", doc({ movements: [{ ...good.movement, einheit: {} }] }), at("movements", 1, "„einheit“ ist kein Text.")],
    ["a booking person as object", doc({ movements: [{ ...good.movement, von: { name: "x" } }] }), at("movements", 1, "„von“ ist kein Text.")],
    ["a movement kind as object", doc({ movements: [{ ...good.movement, typ: { x: 1 } }] }), at("movements", 1, "„typ“ ist keine Bewegungsart.")],
    ["the movement kind __proto__", doc({ movements: [{ ...good.movement, typ: "__proto__" }] }), at("movements", 1, "„typ“ ist keine Bewegungsart.")],
    ["an unknown movement kind", doc({ movements: [{ ...good.movement, typ: "Zugang" }] }), at("movements", 1, "„typ“ ist keine Bewegungsart.")],
    ["an article number as number", doc({ articles: [{ ...good.article, artikelnummer: 1001 }] }), at("articles", 1, "„artikelnummer“ ist kein Text.")],
    ["an article name as boolean", doc({ articles: [{ ...good.article, name: true }] }), at("articles", 1, "„name“ ist kein Text.")],
    ["a storage location as list", doc({ articles: [{ ...good.article, lagerort: ["A"] }] }), at("articles", 1, "„lagerort“ ist kein Text.")],
    ["an article note as object", doc({ articles: [{ ...good.article, notiz: {} }] }), at("articles", 1, "„notiz“ ist kein Text.")],
    ["a section name as object", doc({ sections: [{ ...good.section, name: { de: "S" } }] }), at("sections", 1, "„name“ ist kein Text.")],
    ["a section colour as number", doc({ sections: [{ ...good.section, farbe: 255 }] }), at("sections", 1, "„farbe“ ist kein Text.")],
    // Ids and references up to 2^52 restore (see below): the key generator keeps 2^52 numbers after them.
    ["an article id of 2^52 + 1", doc({ articles: [{ ...good.article, id: LIMIT + 1 }] }), at("articles", 1, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["a section id of 2^53", doc({ sections: [{ ...good.section, id: 2 ** 53 }] }), at("sections", 1, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["a movement id of 9007199254740993, named as the file holds it", doc({ movements: [{ ...good.movement, id: 1 }] }).replace('"id":1,"articleId"', '"id":9007199254740993,"articleId"'),
      at("movements", 1, `„id“ 9007199254740993 ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["an orphan article reference of 2^53", doc({ movements: [{ ...good.movement, articleId: 2 ** 53 }] }), at("movements", 1, `„articleId“ ist keine gültige Nummer (ganze Zahl bis ${LIMIT}).`)],
    ["an orphan section reference of 2^53", doc({ articles: [{ ...good.article, sectionId: 2 ** 53 }] }), at("articles", 1, `„sectionId“ ist keine gültige Nummer (ganze Zahl bis ${LIMIT}).`)],
    ["a stock of 0.30000000000000000001, which would read as 0.3", doc({}).replace('"menge":1', '"menge":0.30000000000000000001'), at("articles", 1, "„menge“ 0.30000000000000000001 ist keine gültige Zahl.")],
    ["a position's count that would read as its neighbour", doc({}).replace('"ist":1', '"ist":4503599627370496.5'), at("inventuren", 1, "„positionen[1].ist“ 4503599627370496.5 ist keine gültige Zahl.")],
    // Not „id“ 9007199254740992 twice: the file holds two different numbers.
    ["two movement ids …992 and …993", doc({ movements: [{ ...good.movement, id: 2 ** 53 }, { ...good.movement, id: 1 }] }).replace('"id":1,"articleId"', '"id":9007199254740993,"articleId"'),
      at("movements", 1, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    // A day that does not exist would be stored as another one (30 February as 2 March).
    ["a section created on 30 February", doc({ sections: [{ ...good.section, createdAt: "2026-02-30T10:00:00.000Z" }] }), at("sections", 1, "„createdAt“ nennt einen Tag, den es nicht gibt (2026-02-30T10:00:00.000Z).")],
    ["a movement at hour 24", doc({ movements: [{ ...good.movement, createdAt: "2026-12-14T24:00:00.000Z" }] }), at("movements", 1, "„createdAt“ nennt eine Uhrzeit, die es nicht gibt (2026-12-14T24:00:00.000Z).")],
    ["a stocktake started in a leap second", doc({ inventuren: [{ ...good.stocktake, startedAt: "2016-12-31T23:59:60Z" }] }), at("inventuren", 1, "„startedAt“ nennt eine Uhrzeit, die es nicht gibt (2016-12-31T23:59:60Z).")],
    ["a stocktake finished on 29 February of a common year", doc({ inventuren: [{ ...good.stocktake, finishedAt: "2027-02-29" }] }), at("inventuren", 1, "„finishedAt“ nennt einen Tag, den es nicht gibt (2027-02-29).")],
    ["an article changed in month 13", doc({ articles: [{ ...good.article, updatedAt: "2026-13-01T00:00:00Z" }] }), at("articles", 1, "„updatedAt“ nennt einen Tag, den es nicht gibt (2026-13-01T00:00:00Z).")],
    ["a time stamp in a form that is no ISO text", doc({ articles: [{ ...good.article, createdAt: "Mon, 14 Dec 2026 09:30:00 GMT" }] }), at("articles", 1, "„createdAt“ ist kein lesbarer Zeitpunkt.")],
    ["an article id of 2^54", doc({ articles: [{ ...good.article, id: 2 ** 54 }] }), at("articles", 1, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["a movement id of 1e300", doc({ movements: [{ ...good.movement, id: 1e300 }] }), at("movements", 1, `„id“ 1e+300 ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["a stock of 2,000 digits, named by its start", doc({}).replace('"menge":1', `"menge":${"9".repeat(2000)}`),
      at("articles", 1, `„menge“ ${"9".repeat(40)}… (2000 Zeichen) ist keine gültige Zahl.`)],
    ["a section id of 2^53 + 2", doc({ sections: [{ ...good.section, id: 2 ** 53 + 2 }] }), at("sections", 1, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["a stocktake id of 0", doc({ inventuren: [{ ...good.stocktake, id: 0 }] }), at("inventuren", 1, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["an article id as text", doc({ articles: [{ ...good.article, id: "1" }] }), at("articles", 1, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["a fractional id", doc({ movements: [{ ...good.movement, id: 1.5 }] }), at("movements", 1, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`)],
    ["a section reference as text", doc({ articles: [{ ...good.article, sectionId: "1" }] }), at("articles", 1, "„sectionId“ ist keine ganze Zahl.")],
    ["a movement without article reference", doc({ movements: [{ ...good.movement, articleId: null }] }), at("movements", 1, "„articleId“ ist keine ganze Zahl.")],
    ["an article reference of 1e300", doc({ movements: [{ ...good.movement, articleId: 1e300 }] }), at("movements", 1, `„articleId“ 1e+300 ist keine gültige Nummer (ganze Zahl bis ${LIMIT}).`)],
    ["two articles with one id", doc({ articles: [good.article, { ...good.article, artikelnummer: "B" }] }), at("articles", 2, "„id“ 1 kommt in der Liste mehrfach vor.")],
    ["a stocktake position that is no record", doc({ inventuren: [{ ...good.stocktake, positionen: ["A"] }] }), at("inventuren", 1, "„positionen[1]“ ist kein Datensatz.")],
    ["a stocktake position's name as number", doc({ inventuren: [{ ...good.stocktake, positionen: [{ ...good.stocktake.positionen[0], name: 7 }] }] }), at("inventuren", 1, "„positionen[1].name“ ist kein Text.")],
    ["a photo the web view cannot read", doc({ articles: [{ ...good.article, bildDataUrl: "data:image/jpeg;base64" }] }), at("articles", 1, "„bildDataUrl“ ist kein lesbares Foto.")],
  ])("%s refuses the whole restore, naming list and position", async (_label, text, message) => {
    await fillDatabase();
    const before = await comparable(await tables());
    await expect(restoreBackupJson(text)).rejects.toThrow(message);
    expect(await comparable(await tables())).toEqual(before);
  });

  test("missing and null texts are stored as empty texts; a reference to a record that is gone stays; unknown members are dropped", async () => {
    const deep = "[".repeat(100000) + "]".repeat(100000);
    const { notiz: _n, ...withoutNote } = good.movement;
    await restoreBackupJson(doc({
      sections: [{ ...good.section, name: null }],
      articles: [{ ...good.article, lagerort: undefined, notiz: null, einheit: null, extra: "DEEP" }],
      movements: [{ ...withoutNote, label: null, articleId: 99 }],
      inventuren: [{ ...good.stocktake, positionen: [{ ...good.stocktake.positionen[0], einheit: undefined }] }],
    }).replace('"DEEP"', deep));
    const { sections, articles, movements, inventuren } = await tables();
    expect(sections[0].name).toBe("");
    expect(articles[0]).toMatchObject({ lagerort: "", notiz: "", einheit: "" });
    expect(articles[0]).not.toHaveProperty("extra");
    expect(movements[0]).toMatchObject({ articleId: 99, label: "", notiz: "" });
    expect(inventuren[0].positionen[0].einheit).toBe("");
  });

  // A file at the limit restores, and leaves no table a number the restore
  // would refuse: every creation says so, also once "Alle Daten löschen" has
  // emptied the tables (which gives no number back), and the own backup restores.
  test.each([
    ["after the restore", async () => {}],
    ["after deleting all data", deleteAllData],
  ])("ids of 2^52 restore, and a new section, article, booking and stocktake are refused as used up %s", async (when, then) => {
    await restoreBackupJson(doc({
      sections: [{ ...good.section, id: LIMIT }],
      articles: [{ ...good.article, id: LIMIT, sectionId: LIMIT }],
      movements: [{ ...good.movement, id: LIMIT, articleId: LIMIT }],
      inventuren: [{ ...good.stocktake, id: LIMIT }],
    }));
    await then();
    const held = await comparable(await tables());
    const noStorage = { getItem: () => null, setItem: () => {}, removeItem: () => {} };
    const refusals = await Promise.all([
      addSection("Neu", "#fbbf24"),
      ensureSection("Rohre"),
      createArticle(articleInput({ sectionId: LIMIT })),
      bookMovement(LIMIT, 1, "zugang"),
      finishStocktake({ startedAt: "2026-12-15T08:00:00.000Z", counts: { [LIMIT]: "2" } }, noStorage),
    ].map((p) => p.then(() => "angelegt", (e: Error) => e.message)));
    expect(refusals).toEqual([
      "Es können keine neuen Sektionen angelegt werden: die Nummern sind aufgebraucht.",
      "Es können keine neuen Sektionen angelegt werden: die Nummern sind aufgebraucht.",
      "Es können keine neuen Artikel angelegt werden: die Nummern sind aufgebraucht.",
      // The restored article is gone once the data were deleted.
      ...(when === "after the restore"
        ? ["Es können keine neuen Bewegungen angelegt werden: die Nummern sind aufgebraucht.", "Es können keine neuen Bewegungen angelegt werden: die Nummern sind aufgebraucht."]
        : ["Artikel nicht gefunden", "Es wurde noch kein Artikel gezählt."]),
    ]);
    expect(await comparable(await tables())).toEqual(held);
    await restoreBackupJson(await exportBackupJson());
    expect(await comparable(await tables())).toEqual(held);
  });

  test("a profile an older build numbered past 2^52 gives a backup that is refused by place, the data unchanged", async () => {
    await restoreBackupJson(doc({ sections: [{ ...good.section, id: LIMIT - 1 }], articles: [{ ...good.article, sectionId: LIMIT - 1 }] }));
    await getDb().sections.add({ id: LIMIT + 1, name: "Neu", farbe: "#fbbf24", createdAt: T });
    const own = await comparable(await tables());
    await expect(restoreBackupJson(await exportBackupJson())).rejects.toThrow(at("sections", 2, `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${LIMIT}).`));
    expect(await comparable(await tables())).toEqual(own);
  });

  test("a file whose last id is 2^52 − 2 and records without id: two are numbered up to 2^52 in file order, a third refuses the file", async () => {
    const { id: _m, ...movementWithoutId } = good.movement;
    const movements = [{ ...good.movement, id: LIMIT - 2 }, { ...movementWithoutId, delta: 2 }, { ...movementWithoutId, delta: 3 }];
    await restoreBackupJson(doc({ movements }));
    expect((await getDb().movements.toArray()).map((m) => [m.id, m.delta])).toEqual([[LIMIT - 2, 1], [LIMIT - 1, 2], [LIMIT, 3]]);
    await expect(bookMovement(1, 1, "zugang")).rejects.toThrow("Es können keine neuen Bewegungen angelegt werden: die Nummern sind aufgebraucht.");

    const held = await comparable(await tables());
    await expect(restoreBackupJson(doc({ movements: [...movements, { ...movementWithoutId, delta: 4 }] }))).rejects.toThrow(
      "Die Sicherung wurde nicht wiederhergestellt; die Daten sind unverändert. Es können keine neuen Bewegungen angelegt werden: die Nummern sind aufgebraucht.",
    );
    expect(await comparable(await tables())).toEqual(held);
  });

  test("a record without id gets a new one above every id of its list, in file order", async () => {
    const { id: _s, ...sectionWithoutId } = good.section;
    await restoreBackupJson(doc({
      sections: [sectionWithoutId, { ...good.section, id: 3, name: "Drei" }],
      articles: [{ ...good.article, id: null, sectionId: 3 }, { ...good.article, id: 2, artikelnummer: "B" }, { ...good.article, id: undefined, artikelnummer: "C" }],
      movements: [{ ...good.movement, id: null }, { ...good.movement, id: null, delta: 2 }],
      inventuren: [{ ...good.stocktake, id: undefined }],
    }));
    const { sections, articles, movements, inventuren } = await tables();
    expect(sections.map((s) => [s.id, s.name])).toEqual([[3, "Drei"], [4, "S"]]);
    expect(articles.map((a) => [a.id, a.artikelnummer])).toEqual([[2, "B"], [3, "A"], [4, "C"]]);
    expect(movements.map((m) => [m.id, m.delta])).toEqual([[1, 1], [2, 2]]);
    expect(inventuren.map((r) => r.id)).toEqual([1]);
  });

  test("new articles and sections are numbered above every id the restored records name, so none takes over an orphan's history", async () => {
    await restoreBackupJson(doc({
      sections: [good.section],
      articles: [{ ...good.article, id: 2, sectionId: 7 }],
      movements: [{ ...good.movement, id: 1, articleId: 9 }, { ...good.movement, id: 2, articleId: 2 }],
      inventuren: [],
    }));
    const section = await ensureSection("Neu");
    const article = await createArticle(articleInput({ sectionId: section }));
    expect([section, article]).toEqual([8, 10]);
    expect(await getDb().movements.where("articleId").equals(article).count()).toBe(0);
    expect(await getDb().articles.where("sectionId").equals(section).count()).toBe(1);
  });

  test("a backup text with a byte order mark restores", async () => {
    await restoreBackupJson("\uFEFF" + doc({}));
    expect((await tables()).articles).toHaveLength(1);
  });

  test.each<[string, () => unknown, string]>([
    ["a full disk is named as such", () => new DOMException("The quota has been exceeded.", "QuotaExceededError"), "Der Speicher ist voll – die Änderung wurde nicht gespeichert."],
    ["another refused write names list and position, not the engine's text", () => new Dexie.BulkError("Failed to execute 'add'", { 0: new DOMException("Failed to execute 'add'", "DataCloneError") }),
      "Die Sicherung enthält einen ungültigen Eintrag: Liste „articles“, Position 1: die Datenbank hat den Eintrag nicht angenommen (DataCloneError)."],
  ])("%s; nothing changes", async (_label, error, message) => {
    await fillDatabase();
    const before = await comparable(await tables());
    vi.spyOn(getDb().articles, "bulkAdd").mockRejectedValueOnce(error());
    const failure = await restoreBackupJson(doc({})).catch((e: Error) => e);
    expect((failure as Error).message).toBe(message);
    expect(await comparable(await tables())).toEqual(before);
  });

  test("the fixture document itself restores", async () => {
    await restoreBackupJson(doc({}));
    expect((await tables()).inventuren).toHaveLength(1);
  });

  test("two records of one list with the same id: the database refuses, all four tables keep their contents", async () => {
    await fillDatabase();
    const before = await comparable(await tables());
    await expect(restoreBackupJson(doc({ movements: [good.movement, good.movement] }))).rejects.toThrow();
    expect(await comparable(await tables())).toEqual(before);
  });
});

test("a field table that misses a field of its record, or reads one as another kind, does not compile", () => {
  const { updatedAt: _u, ...withoutUpdatedAt } = ARTICLE_FIELDS;
  // @ts-expect-error "updatedAt" is missing
  const missing: FieldTable<Article, "bild"> = withoutUpdatedAt;
  // @ts-expect-error a text read as a number
  const wrongKind: FieldTable<Article, "bild"> = { ...ARTICLE_FIELDS, name: "number" };
  // @ts-expect-error a field the record does not have
  const extra: FieldTable<Article, "bild"> = { ...ARTICLE_FIELDS, preis: "optionalNumber" };
  expect([missing, wrongKind, extra].map((t) => Object.keys(t).length)).toEqual([15, 16, 17]);
});

test("buildBackupDocument writes text outside ASCII unescaped and keeps the record's field order", () => {
  const text = buildBackupDocument({ sections: [{ id: 1, name: "Maße & Größen", farbe: "#fbbf24", createdAt: T }], articles: [], movements: [], inventuren: [] }, T);
  expect(text).toContain('"name": "Maße & Größen"');
  expect(text).toContain('    {\n      "id": 1,\n      "name"');
  expect(text.endsWith("}")).toBe(true);
});

describe("readIsoTime", () => {
  const local = (...parts: [number, number, number, number, number]) => new Date(...parts).toISOString();
  test.each([
    ["2026-12-14T09:30:00.250Z", "2026-12-14T09:30:00.250Z"],
    ["2026-12-01T08:00:00+01:00", "2026-12-01T07:00:00.000Z"],
    ["2026-12-31T23:30-02:30", "2027-01-01T02:00:00.000Z"],
    ["2026-12-14", "2026-12-14T00:00:00.000Z"],
    ["2024-02-29T12:00:00Z", "2024-02-29T12:00:00.000Z"],
    ["0050-06-01T00:00:00.000Z", "0050-06-01T00:00:00.000Z"],
    ["+012026-01-01T00:00:00.000Z", "+012026-01-01T00:00:00.000Z"],
    ["2026-12-14T09:30", local(2026, 11, 14, 9, 30)],
  ])("%s is the moment %s", (text, moment) => {
    expect((readIsoTime(text) as Date).toISOString()).toBe(moment);
  });

  test.each([
    ["2026-02-29T00:00:00Z", "no such day"],
    ["1900-02-29", "no such day"],
    ["2026-04-31", "no such day"],
    ["2026-00-10", "no such day"],
    ["2026-12-14T23:60:00Z", "no such time"],
    ["2026-12-14T24:00:00Z", "no such time"],
    ["2016-12-31T23:59:60Z", "no such time"],
    ["2026-12-14T10:00:00+24:00", "unreadable"],
    ["-000000-01-01", "unreadable"],
    ["+275761-01-01", "unreadable"],
    ["2026-12-14 09:30", "unreadable"],
    ["14.12.2026", "unreadable"],
    [20261214, "unreadable"],
  ])("%s is refused: %s", (text, why) => {
    expect(readIsoTime(text)).toBe(why);
  });
});
