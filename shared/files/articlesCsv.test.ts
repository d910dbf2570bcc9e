import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createArticle, ensureSection, type Article } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { articleInput, articleRecord } from "@/store/testing";
import {
  ARTICLES_CSV_HEADER,
  buildArticlesCsv,
  exportArticlesCsv,
  findArticleColumns,
  importArticlesCsv,
  readArticleRows,
} from "./articlesCsv";

beforeEach(resetDbForTests);
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const T = new Date("2026-12-14T10:00:00Z");
const section = (id: number, name: string) => ({ id, name, farbe: "#fbbf24", createdAt: T });

describe("buildArticlesCsv", () => {
  test("an empty article table gives the BOM and the header, no line end", () => {
    expect(buildArticlesCsv([], [])).toBe(`\uFEFF${ARTICLES_CSV_HEADER}`);
  });

  test("writes the thirteen columns; a missing section and missing numbers are empty fields", () => {
    const articles = [
      articleRecord({
        id: 1, artikelnummer: "R-1001", name: "Rohr; DN 50", sectionId: 1, menge: 4.9, einheit: "m",
        mindestbestand: 2, lagerort: "Halle 1", ekPreis: 1234.5, vkPreis: 0.5, lieferant: 'Firma "Nord"',
        gewicht: 0.25, masse: "50 × 2000", notiz: "zwei\nZeilen",
      }),
      articleRecord({ id: 2, artikelnummer: "X-1", name: "  Blanks  ", sectionId: 9, menge: -6 }),
    ];
    const lines = buildArticlesCsv([section(1, "Rohre")], articles).slice(1).split("\r\n");
    expect(lines).toEqual([
      ARTICLES_CSV_HEADER,
      'R-1001;"Rohr; DN 50";Rohre;4,9;m;2;Halle 1;1234,5;0,5;"Firma ""Nord""";0,25;50 × 2000;"zwei\nZeilen"',
      "X-1;  Blanks  ;;-6;Stück;;;;;;;;",
    ]);
  });
});

describe("findArticleColumns", () => {
  const lower = (header: string) => header.split(";").map((h) => h.toLowerCase());

  test("the export's header: the purchase price and its fallback both find EK-Preis", () => {
    expect(findArticleColumns(lower(ARTICLES_CSV_HEADER))).toEqual({
      artikelnummer: 0, name: 1, sektion: 2, menge: 3, einheit: 4, mindestbestand: 5, lagerort: 6,
      ekPreis: 7, vkPreis: 8, preis: 7, lieferant: 9, gewicht: 10, masse: 11, notiz: 12,
    });
  });

  test.each<[string, string, Partial<Record<string, number>>]>([
    ["the short layout: Preis is the fallback, Sektion never the purchase price",
      "artikelnummer;name;sektion;menge;einheit;mindestbestand;lagerort;preis;notiz",
      { sektion: 2, ekPreis: -1, preis: 7, vkPreis: -1, masse: -1 }],
    ["the first field from the left that holds the text", "name;artikelname;menge (alt);menge",
      { name: 0, menge: 2, artikelnummer: -1 }],
    ["Masse and Maße both name the dimensions, the first wins", "name;Masse;maße", { masse: 1 }],
    ["texts are found inside longer headers", "bezeichnung name;vk brutto;ek netto;gewicht (kg)",
      { name: 0, vkPreis: 1, ekPreis: 2, gewicht: 3 }],
  ])("%s", (_label, header, expected) => {
    expect(findArticleColumns(lower(header))).toMatchObject(expected);
  });
});

describe("readArticleRows", () => {
  test.each([
    ["only a header", "Artikelnummer;Name", "Die CSV enthält keine Datenzeilen."],
    ["a header and blank lines", "Name\r\n\r\n  \r\n", "Die CSV enthält keine Datenzeilen."],
    ["lines ending in a bare carriage return are one line", "Name\rRohr\rPlatte", "Die CSV enthält keine Datenzeilen."],
    ["an empty text", "", "Die CSV enthält keine Datenzeilen."],
    ["no header holds name", "Artikelnummer;Bezeichnung\nR-1;Rohr", 'Spalte "Name" fehlt in der CSV.'],
    ["a comma-separated file has one field per line", "Artikelnummer,Bezeichnung\nR-1,Rohr", 'Spalte "Name" fehlt in der CSV.'],
  ])("%s is refused", (_label, text, message) => {
    expect(() => readArticleRows(text)).toThrow(message);
  });

  test("any case and order, quoted headers, extra columns ignored, missing columns give defaults", () => {
    const text = '"NOTIZ";egal;"Name";menge\nn1;x;Rohr;"1.234,5"\n;;Platte;12.5\n;;Leiste;viel';
    expect(readArticleRows(text)).toEqual([
      { artikelnummer: "", name: "Rohr", sektion: "Allgemein", menge: 1234.5, einheit: "Stück", mindestbestand: null,
        lagerort: "", ekPreis: null, vkPreis: null, lieferant: "", gewicht: null, masse: "", notiz: "n1",
        zeile: 2, spalten: { menge: "menge", mindestbestand: "mindestbestand", ekPreis: "preis", vkPreis: "vkPreis", gewicht: "gewicht" } },
      expect.objectContaining({ name: "Platte", menge: 12.5, notiz: "" }),
      expect.objectContaining({ name: "Leiste", menge: 0 }),
    ]);
  });

  test("the short layout takes Preis as purchase price and Sektion only as the section", () => {
    const text = "Artikelnummer;Name;Sektion;Menge;Einheit;Mindestbestand;Lagerort;Preis;Notiz\nR-1;Rohr;7,5;3;m;1;A1;4,20;n";
    expect(readArticleRows(text)).toEqual([
      { artikelnummer: "R-1", name: "Rohr", sektion: "7,5", menge: 3, einheit: "m", mindestbestand: 1, lagerort: "A1",
        ekPreis: 4.2, vkPreis: null, lieferant: "", gewicht: null, masse: "", notiz: "n",
        zeile: 2, spalten: { menge: "Menge", mindestbestand: "Mindestbestand", ekPreis: "Preis", vkPreis: "vkPreis", gewicht: "gewicht" } },
    ]);
  });

  test("an unreadable EK-Preis falls back to a Preis column; neither gives null", () => {
    const text = "Name;EK;Preis\nA;;3\nB;x;\nC;2;3";
    expect(readArticleRows(text).map((r) => r.ekPreis)).toEqual([3, null, 2]);
  });

  test("rows with an empty name and lines of separators only are left out; short rows give empty values", () => {
    const text = "Artikelnummer;Name;Sektion\nR-1;;Rohre\n;;\n\nR-2;Platte\nR-3";
    expect(readArticleRows(text)).toEqual([expect.objectContaining({ artikelnummer: "R-2", name: "Platte", sektion: "Allgemein" })]);
  });
});

describe("importArticlesCsv", () => {
  const fields = (a: Article) => {
    const { id: _i, createdAt: _c, updatedAt: _u, sectionId: _s, ...rest } = a;
    return rest;
  };

  async function articlesWithSectionNames() {
    const db = getDb();
    const names = new Map((await db.sections.toArray()).map((s) => [s.id, s.name]));
    return (await db.articles.toArray()).map((a) => ({ ...fields(a), sektion: names.get(a.sectionId) }));
  }

  test("the own export imported into an empty database gives the same values and sections, texts with ; quotes and line feeds included", async () => {
    const rohre = await ensureSection("Rohre");
    const platten = await ensureSection("Platten");
    await createArticle(articleInput({ artikelnummer: "R-1", name: "Rohr; \"DN 50\"", sectionId: rohre, menge: 4.9, einheit: "m",
      mindestbestand: 0, lagerort: "Halle 1\nRegal 2", ekPreis: 1234.5, vkPreis: 1e-7, lieferant: "Nord;Süd", gewicht: 9007199254740.991,
      masse: "a\r\nb", notiz: 'Zeile 1\nZeile "2"' }));
    await createArticle(articleInput({ artikelnummer: "P-1", name: "Platte", sectionId: platten, menge: -3 }));
    await createArticle(articleInput({ artikelnummer: "W-1", name: "Waise", sectionId: 999, menge: 0.001 }));
    const before = await articlesWithSectionNames();
    const csv = await exportArticlesCsv();

    await resetDbForTests();
    expect(await importArticlesCsv(csv)).toEqual({ angelegt: 3, uebersprungen: 0 });
    // The article whose section was gone lands in "Allgemein".
    expect(await articlesWithSectionNames()).toEqual(before.map((a) => (a.sektion ? a : { ...a, sektion: "Allgemein" })));
  });

  test("the own export imported into the database it came from skips every row and writes nothing", async () => {
    const s = await ensureSection("Rohre");
    for (const nr of ["R-1", "R-2", "r-3"]) await createArticle(articleInput({ artikelnummer: nr, sectionId: s, menge: 2 }));
    const before = { a: await getDb().articles.toArray(), m: await getDb().movements.toArray(), s: await getDb().sections.toArray() };
    expect(await importArticlesCsv(await exportArticlesCsv())).toEqual({ angelegt: 0, uebersprungen: 3 });
    expect({ a: await getDb().articles.toArray(), m: await getDb().movements.toArray(), s: await getDb().sections.toArray() }).toEqual(before);
  });

  test.each([
    ["a stock beyond what three decimals hold", "Name;Menge\nA;1\nB;1e13"],
    ["a price beyond it", "Name;EK-Preis\nA;1\nB;-9007199254741"],
  ])("%s refuses the whole file and writes nothing", async (_label, text) => {
    await expect(importArticlesCsv(text)).rejects.toThrow("Ungültige Zahl");
    expect(await getDb().articles.count()).toBe(0);
    expect(await getDb().sections.count()).toBe(0);
  });

  test("inch marks inside fields keep every row", async () => {
    const text = 'Artikelnummer;Name;Menge\nA-1;Muffe 1/2";3\nA-2;Rohr;4\nA-3;Muffe 3/4";5\nA-4;Schelle;6';
    expect(await importArticlesCsv(text)).toEqual({ angelegt: 4, uebersprungen: 0 });
    expect((await getDb().articles.toArray()).map((a) => [a.artikelnummer, a.name, a.menge])).toEqual([
      ["A-1", 'Muffe 1/2"', 3], ["A-2", "Rohr", 4], ["A-3", 'Muffe 3/4"', 5], ["A-4", "Schelle", 6],
    ]);
  });

  test.each([
    ["the stock", "Artikelnummer;Name;Menge\nA;a;1\n\nB;b;1e13", "Zeile 4, Spalte „Menge“: Ungültige Zahl"],
    ["a minimum after a quoted line feed", 'Name;Notiz;Mindest\na;"x\ny";1\nb;;-1e300', "Zeile 4, Spalte „Mindest“: Ungültige Zahl"],
    ["a purchase price", "Name;EK-Preis\na;9007199254741", "Zeile 2, Spalte „EK-Preis“: Ungültige Zahl"],
    ["a price from the fallback column", "Name;EK;Preis\na;;1e13", "Zeile 2, Spalte „Preis“: Ungültige Zahl"],
    ["a selling price", "Name;VK\na;1\nb;9007199254741", "Zeile 3, Spalte „VK“: Ungültige Zahl"],
    ["a weight", "Name;Gewicht (kg)\na;-1e13", "Zeile 2, Spalte „Gewicht (kg)“: Ungültige Zahl"],
    ["a stock under a header of 2,000 characters", `Name;Menge ${"x".repeat(1994)}\na;1e13`, `Zeile 2, Spalte „Menge ${"x".repeat(34)}… (2000 Zeichen)“: Ungültige Zahl`],
  ])("a value out of range (%s) is refused with its line and column", async (_label, text, message) => {
    const failure = await importArticlesCsv(text).catch((e: Error) => e);
    expect((failure as Error).message).toBe(message);
    expect(await getDb().articles.count()).toBe(0);
  });

  test("a row skipped as a duplicate is not refused for its numbers", async () => {
    await createArticle(articleInput({ artikelnummer: "R-1" }));
    const text = "Artikelnummer;Name;Menge\nr-1;Doppelt;1e13\nN-1;Neu;2\nn-1;Wieder;1e300";
    expect(await importArticlesCsv(text)).toEqual({ angelegt: 1, uebersprungen: 2 });
  });

  test("rows without number are numbered ART-<last six digits of the time>-<created so far + 1>", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(1765700123456));
    await createArticle(articleInput({ artikelnummer: "R-1" }));
    const text = "Artikelnummer;Name\n;Erste\nR-1;Doppelt\n;\n;Zweite\nN-1;Dritte\n;Vierte";
    expect(await importArticlesCsv(text)).toEqual({ angelegt: 4, uebersprungen: 1 });
    const numbers = (await getDb().articles.toArray()).slice(1).map((a) => a.artikelnummer);
    expect(numbers).toEqual(["ART-123456-1", "ART-123456-2", "N-1", "ART-123456-4"]);
  });
});
