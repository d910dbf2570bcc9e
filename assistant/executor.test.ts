import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import {
  allArticles,
  allSections,
  bookMovement,
  createArticle,
  deleteArticle,
  ensureSection,
  movementsNewestFirst,
  seedDemoData,
} from "@/store";
import { resetDbForTests } from "@/store/db";
import { articleInput } from "@/store/testing";
import { executeAssistantTool } from "./executor";

const NOW = new Date("2026-12-15T09:00:00.000Z");
const DAY = 86_400_000;

beforeEach(async () => {
  await resetDbForTests();
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
});
afterEach(() => vi.useRealTimers());

const run = async (name: string, input: unknown = {}) => JSON.parse(await executeAssistantTool(name, input));

async function tables() {
  return { sections: await allSections(), articles: await allArticles(), movements: await movementsNewestFirst() };
}
const stockOf = async (nummer: string) => (await allArticles()).find((a) => a.artikelnummer === nummer)?.menge;
const lastMovement = async () => (await movementsNewestFirst(1))[0];

async function article(artikelnummer: string, name: string, fields: Parameters<typeof articleInput>[0] = {}) {
  const sectionId = await ensureSection("Lager");
  return createArticle(articleInput({ artikelnummer, name, sectionId, ...fields }));
}

// Books `delta` at `ms` before NOW, then puts the clock back.
async function bookAgo(articleId: number, ms: number, delta: number) {
  vi.setSystemTime(NOW.getTime() - ms);
  await bookMovement(articleId, delta, delta < 0 ? "entnahme" : "zugang");
  vi.setSystemTime(NOW);
}

test.each(["gibt_es_nicht", "Lagerstatus", "constructor", "toString", ""])("the unknown tool name %j is named back", async (name) => {
  expect(await executeAssistantTool(name, {})).toBe(JSON.stringify({ fehler: `Unbekanntes Tool: ${name}` }));
});

describe("results are compact JSON in key order with plain numbers and characters", () => {
  test("a booking on the demo data", async () => {
    await seedDemoData();
    expect(await executeAssistantTool("bestand_buchen", { artikel: "R-1001", delta: -5, notiz: "Auftrag 26-130" })).toBe(
      '{"ok":true,"artikel":"R-1001 · PVC-U Rohr DN 50","delta":-5,"neuerBestand":31,"einheit":"m"}',
    );
  });

  test("a search hit", async () => {
    await seedDemoData();
    expect(await executeAssistantTool("artikel_suchen", { suchbegriff: "ø 20" })).toBe(
      '[{"artikelnummer":"E-3003","name":"Rundstahl Ø 20 mm (3 m)","sektion":"Eisen & Stahl","bestand":"7 Stange","mindestbestand":10,' +
        '"lagerort":"Außenlager · Gestell C3","lieferant":"Stahlhandel Quarnholt","ekPreisEuro":14.5,"unterMindestbestand":true}]',
    );
  });

  test("the stock report of a small fixture", async () => {
    const a = await article("A-1", "Alt", { menge: 1234.5, einheit: "m", ekPreis: 0.125, mindestbestand: 2000 });
    await bookAgo(a, 200 * DAY, -0.5);
    expect(await executeAssistantTool("lagerleiter_bericht", {})).toBe(
      '{"artikelGesamt":1,"lagerwertEuro":154.25,"bewegungenLetzte30Tage":1,"nachbestellen":["A-1 · Alt"],' +
        '"ladenhueter":{"anzahl":1,"definition":"Bestand vorhanden, aber keine Entnahme seit mindestens 180 Tagen",' +
        '"gebundenesKapitalEuro":154.25,"artikel":[{"artikel":"A-1 · Alt","bestand":"1.234 m","wertEuro":154.25}]},' +
        '"topVerbraucher30Tage":[]}',
    );
  });
});

describe("sektion_anlegen", () => {
  test("a name that exists ignoring case is reused and answered unchanged", async () => {
    const rohre = await ensureSection("Rohre");
    expect(await run("sektion_anlegen", { name: "rohre" })).toEqual({ ok: true, sektionId: rohre, name: "rohre" });
    expect((await allSections()).map((s) => s.name)).toEqual(["Rohre"]);
  });

  test("a new name gets a new section with the next palette colour, not trimmed", async () => {
    await ensureSection("Rohre");
    const r = await run("sektion_anlegen", { name: " Platten " });
    expect(r).toEqual({ ok: true, sektionId: 2, name: " Platten " });
    expect((await allSections())[1]).toMatchObject({ id: 2, name: " Platten ", farbe: "#38bdf8" });
  });
});

describe("artikel_anlegen", () => {
  test("stores every field from the input, or its default", async () => {
    const r = await run("artikel_anlegen", {
      name: "  Rohr DN 40 ",
      sektion: "Rohre",
      artikelnummer: "  R-9 ",
      menge: 7.25,
      einheit: "m",
      mindestbestand: 2.5,
      lagerort: "Halle 1",
      ekPreis: 4.9,
      vkPreis: 6.5,
      lieferant: "Kunststoff-Nord GmbH",
    });
    expect(r).toEqual({ ok: true, id: 1, artikelnummer: "R-9", name: "  Rohr DN 40 ", sektion: "Rohre", bestand: 7.25 });
    const [stored] = await allArticles();
    expect(stored).toMatchObject({
      artikelnummer: "R-9",
      name: "  Rohr DN 40 ",
      sectionId: 1,
      menge: 7.25,
      einheit: "m",
      mindestbestand: 2.5,
      lagerort: "Halle 1",
      ekPreis: 4.9,
      vkPreis: 6.5,
      lieferant: "Kunststoff-Nord GmbH",
      gewicht: null,
      masse: "",
      bild: null,
      notiz: "",
      createdAt: NOW,
    });
    expect(await lastMovement()).toMatchObject({ articleId: 1, typ: "neu", delta: 7.25, neuerBestand: 7.25, notiz: "Artikel angelegt" });
  });

  test("only the required inputs: unit Stück, no minimum or prices, empty texts, stock 0 without a movement", async () => {
    expect(await run("artikel_anlegen", { name: "Dübel", sektion: "Kleinteile", artikelnummer: "K-1" })).toEqual({
      ok: true,
      id: 1,
      artikelnummer: "K-1",
      name: "Dübel",
      sektion: "Kleinteile",
      bestand: 0,
    });
    expect((await allArticles())[0]).toMatchObject({ menge: 0, einheit: "Stück", mindestbestand: null, lagerort: "", ekPreis: null, vkPreis: null, lieferant: "" });
    expect(await movementsNewestFirst()).toEqual([]);
  });

  test("null counts as missing, an empty unit stays empty, a negative start stock is stored as given", async () => {
    await run("artikel_anlegen", { name: "X", sektion: "S", artikelnummer: "X-1", menge: -3, einheit: "", mindestbestand: null, ekPreis: null, lagerort: null });
    expect((await allArticles())[0]).toMatchObject({ menge: -3, einheit: "", mindestbestand: null, ekPreis: null, lagerort: "" });
    expect(await movementsNewestFirst()).toEqual([]);
  });

  test.each([
    ["missing", undefined],
    ["empty", ""],
    ["blanks only", "   "],
  ])("an article number %s is made from the last six digits of the clock", async (_label, artikelnummer) => {
    vi.setSystemTime(1_765_000_000_123);
    const r = await run("artikel_anlegen", { name: "A", sektion: "S", artikelnummer });
    expect(r.artikelnummer).toBe("ART-000123");
    expect((await allArticles())[0].artikelnummer).toBe("ART-000123");
  });

  test("an automatic number that repeats an earlier one is refused", async () => {
    vi.setSystemTime(1_765_000_000_123);
    await run("artikel_anlegen", { name: "A", sektion: "S" });
    expect(await run("artikel_anlegen", { name: "B", sektion: "S" })).toEqual({ fehler: "Die Artikelnummer ART-000123 existiert bereits." });
    expect(await allArticles()).toHaveLength(1);
  });

  test("the number is compared with case: r-1001 is a new article, R-1001 is refused and its new section stays", async () => {
    await seedDemoData();
    const before = await tables();
    expect(await run("artikel_anlegen", { name: "Kopie", sektion: "Neu", artikelnummer: " R-1001" })).toEqual({
      fehler: "Die Artikelnummer R-1001 existiert bereits.",
    });
    const after = await tables();
    expect(after.articles).toEqual(before.articles);
    expect(after.movements).toEqual(before.movements);
    expect(after.sections.map((s) => s.name)).toEqual(["Rohre", "Platten", "Eisen & Stahl", "Schrauben & Kleinteile", "Neu"]);

    expect(await run("artikel_anlegen", { name: "Kleinbuchstaben", sektion: "rohre", artikelnummer: "r-1001", menge: 5 })).toMatchObject({
      ok: true,
      id: 15,
      artikelnummer: "r-1001",
      sektion: "rohre",
      bestand: 5,
    });
    expect((await allArticles()).at(-1)).toMatchObject({ artikelnummer: "r-1001", sectionId: 1 });
    expect(await lastMovement()).toMatchObject({ articleId: 15, typ: "neu", delta: 5 });
  });
});

describe("bestand_buchen", () => {
  test("the number match wins over names that contain the text", async () => {
    const r1001 = await article("R-1001", "PVC-U Rohr DN 50", { menge: 36, einheit: "m" });
    await article("R-2", "Ersatz für r-1001", { menge: 1 });
    await article("R-3", "Wie R-1001, aber länger", { menge: 1 });
    expect(await run("bestand_buchen", { artikel: "r-1001", delta: -5 })).toEqual({
      ok: true,
      artikel: "R-1001 · PVC-U Rohr DN 50",
      delta: -5,
      neuerBestand: 31,
      einheit: "m",
    });
    expect(await lastMovement()).toMatchObject({ articleId: r1001, delta: -5, neuerBestand: 31, typ: "entnahme", notiz: "KI-Assistent" });
  });

  test.each<[string, number, number, number, string]>([
    ["a withdrawal beyond the stock is cut at 0 and answered as requested", 3, -5, 0, "entnahme"],
    ["a change of 0 is a receipt", 3, 0, 3, "zugang"],
    ["a receipt keeps three decimals", 0.1, 0.2, 0.3, "zugang"],
  ])("%s", async (_label, start, delta, neuerBestand, typ) => {
    await article("A-1", "Rohr", { menge: start });
    expect(await run("bestand_buchen", { artikel: "A-1", delta })).toMatchObject({ ok: true, delta, neuerBestand });
    expect(await lastMovement()).toMatchObject({ typ, neuerBestand, delta: Math.round((neuerBestand - start) * 1000) / 1000 });
  });

  test.each([
    ["without a note the note is KI-Assistent", {}, "KI-Assistent"],
    ["a note of null counts as missing", { notiz: null }, "KI-Assistent"],
    ["an empty note stays empty", { notiz: "" }, ""],
    ["a note is taken as given", { notiz: " Auftrag 26-130 " }, " Auftrag 26-130 "],
  ])("%s", async (_label, extra, notiz) => {
    await article("A-1", "Rohr", { menge: 5 });
    await run("bestand_buchen", { artikel: "A-1", delta: 1, ...extra });
    expect((await lastMovement()).notiz).toBe(notiz);
  });

  test("a text in several names books nothing and names the first five by key", async () => {
    for (let i = 1; i <= 6; i++) await article(`P-${i}`, `Platte Typ ${i}`, { menge: 10 });
    const before = await tables();
    expect(await run("bestand_buchen", { artikel: "PLATTE", delta: -1 })).toEqual({
      fehler: "Mehrere Artikel gefunden – bitte präzisieren.",
      treffer: ["P-1 · Platte Typ 1", "P-2 · Platte Typ 2", "P-3 · Platte Typ 3", "P-4 · Platte Typ 4", "P-5 · Platte Typ 5"],
    });
    expect(await tables()).toEqual(before);
  });

  test("two articles with the same number ignoring case are ambiguous", async () => {
    await article("R-1001", "Rohr", { menge: 1 });
    await article("r-1001", "Rohr klein", { menge: 1 });
    expect(await run("bestand_buchen", { artikel: "R-1001", delta: 1 })).toEqual({
      fehler: "Mehrere Artikel gefunden – bitte präzisieren.",
      treffer: ["R-1001 · Rohr", "r-1001 · Rohr klein"],
    });
  });

  test("an empty text books on the only article and is ambiguous with two", async () => {
    await article("A-1", "Rohr", { menge: 1 });
    expect(await run("bestand_buchen", { artikel: "", delta: 2 })).toMatchObject({ ok: true, neuerBestand: 3 });
    await article("A-2", "Platte", { menge: 1 });
    expect(await run("bestand_buchen", { artikel: "", delta: 2 })).toMatchObject({ treffer: ["A-1 · Rohr", "A-2 · Platte"] });
  });

  test("no match names the input as given, not lower-cased", async () => {
    await article("A-1", "Rohr", { menge: 1 });
    expect(await run("bestand_buchen", { artikel: "Gibt Es Nicht", delta: 1 })).toEqual({ fehler: 'Kein Artikel zu "Gibt Es Nicht" gefunden.' });
  });
});

describe("malformed input is refused with a message naming the input, and nothing is written", () => {
  test.each<[string, Record<string, unknown> | unknown, string]>([
    ["bestand_buchen", { artikel: "R-1001", delta: "abc" }, 'Ungültige Eingabe "delta": erwartet wird eine endliche Zahl.'],
    ["bestand_buchen", { artikel: "R-1001", delta: "5" }, 'Ungültige Eingabe "delta": erwartet wird eine endliche Zahl.'],
    ["bestand_buchen", { artikel: "R-1001", delta: Number.NaN }, 'Ungültige Eingabe "delta": erwartet wird eine endliche Zahl.'],
    ["bestand_buchen", { artikel: "R-1001", delta: Number.POSITIVE_INFINITY }, 'Ungültige Eingabe "delta": erwartet wird eine endliche Zahl.'],
    ["bestand_buchen", { artikel: "R-1001", delta: -Number.MAX_VALUE }, 'Ungültige Eingabe "delta": die Zahl ist zu groß.'],
    ["bestand_buchen", { artikel: "R-1001", delta: 2 ** 53 / 1000 + 1 }, 'Ungültige Eingabe "delta": die Zahl ist zu groß.'],
    ["bestand_buchen", { artikel: "R-1001" }, 'Fehlende Eingabe "delta".'],
    ["bestand_buchen", { artikel: "R-1001", delta: null }, 'Fehlende Eingabe "delta".'],
    ["bestand_buchen", { delta: -5 }, 'Fehlende Eingabe "artikel".'],
    ["bestand_buchen", { artikel: { nummer: "R-1001" }, delta: -5 }, 'Ungültige Eingabe "artikel": erwartet wird ein Text.'],
    ["bestand_buchen", { artikel: 1001, delta: -5 }, 'Ungültige Eingabe "artikel": erwartet wird ein Text.'],
    ["bestand_buchen", { artikel: "R-1001", delta: -5, notiz: ["Auftrag"] }, 'Ungültige Eingabe "notiz": erwartet wird ein Text.'],
    ["bestand_buchen", "R-1001 -5", 'Fehlende Eingabe "artikel".'],
    ["artikel_anlegen", { name: "Neu", sektion: "Neue Sektion", menge: Number.NaN }, 'Ungültige Eingabe "menge": erwartet wird eine endliche Zahl.'],
    ["artikel_anlegen", { name: "Neu", sektion: "Neue Sektion", mindestbestand: Number.NEGATIVE_INFINITY }, 'Ungültige Eingabe "mindestbestand": erwartet wird eine endliche Zahl.'],
    ["artikel_anlegen", { name: "Neu", sektion: "Neue Sektion", ekPreis: "4,90" }, 'Ungültige Eingabe "ekPreis": erwartet wird eine endliche Zahl.'],
    ["artikel_anlegen", { name: "Neu", sektion: "Neue Sektion", vkPreis: 1e300 }, 'Ungültige Eingabe "vkPreis": die Zahl ist zu groß.'],
    ["artikel_anlegen", { name: "Neu", sektion: "Neue Sektion", artikelnummer: 4711 }, 'Ungültige Eingabe "artikelnummer": erwartet wird ein Text.'],
    ["artikel_anlegen", { name: "Neu", sektion: "Neue Sektion", einheit: true }, 'Ungültige Eingabe "einheit": erwartet wird ein Text.'],
    ["artikel_anlegen", { name: "Neu", sektion: { name: "Rohre" } }, 'Ungültige Eingabe "sektion": erwartet wird ein Text.'],
    ["artikel_anlegen", { sektion: "Neue Sektion" }, 'Fehlende Eingabe "name".'],
    ["artikel_anlegen", { name: "Neu" }, 'Fehlende Eingabe "sektion".'],
    ["sektion_anlegen", {}, 'Fehlende Eingabe "name".'],
    ["sektion_anlegen", { name: ["Rohre"] }, 'Ungültige Eingabe "name": erwartet wird ein Text.'],
    ["artikel_suchen", { suchbegriff: 5 }, 'Ungültige Eingabe "suchbegriff": erwartet wird ein Text.'],
  ])("%s %j", async (tool, input, fehler) => {
    await seedDemoData();
    const before = await tables();
    expect(await executeAssistantTool(tool, input)).toBe(JSON.stringify({ fehler }));
    expect(await tables()).toEqual(before);
  });

  test("the largest exact amount itself is taken", async () => {
    await article("A-1", "Rohr");
    expect(await run("bestand_buchen", { artikel: "A-1", delta: 2 ** 53 / 1000 })).toMatchObject({ ok: true, neuerBestand: 2 ** 53 / 1000 });
  });

  test("the tools without inputs ignore whatever input comes", async () => {
    expect(await run("lagerstatus", null)).toMatchObject({ artikelGesamt: 0 });
    expect(await run("lagerstatus", { x: Number.NaN })).toMatchObject({ artikelGesamt: 0 });
  });
});

describe("artikel_suchen", () => {
  beforeEach(async () => {
    const rohre = await ensureSection("Rohre");
    const alt = await ensureSection("Alt");
    for (let i = 1; i <= 25; i++) {
      await createArticle(articleInput({ artikelnummer: `R-${i}`, name: `Rohr ${i}`, sectionId: i === 3 ? 99 : i === 2 ? alt : rohre, lagerort: i === 25 ? "Keller" : "" }));
    }
    await createArticle(articleInput({ artikelnummer: "X-1", name: "Schraube", sectionId: rohre, lagerort: "Halle 1 · KELLER", lieferant: "Vessler", ekPreis: 0.1, menge: 3, mindestbestand: 3 }));
  });

  test.each([
    ["no text lists the first 20 by key", undefined, Array.from({ length: 20 }, (_, i) => `R-${i + 1}`)],
    ["a text matching 25 lists the first 20", "ROHR", Array.from({ length: 20 }, (_, i) => `R-${i + 1}`)],
    ["number, name or location, ignoring case", "keller", ["R-25", "X-1"]],
    ["the text is not trimmed", "2 ", []],
    ["no match gives an empty list", "Dübel", []],
  ])("%s", async (_label, suchbegriff, nummern) => {
    const hits = await run("artikel_suchen", suchbegriff === undefined ? {} : { suchbegriff });
    expect(hits.map((h: { artikelnummer: string }) => h.artikelnummer)).toEqual(nummern);
  });

  test("a missing section is null, an empty supplier null, the rest as stored", async () => {
    const hits = await run("artikel_suchen", { suchbegriff: "r-" });
    expect(hits[2]).toEqual({
      artikelnummer: "R-3",
      name: "Rohr 3",
      sektion: null,
      bestand: "0 Stück",
      mindestbestand: null,
      lagerort: "",
      lieferant: null,
      ekPreisEuro: null,
      unterMindestbestand: false,
    });
    expect(hits[1].sektion).toBe("Alt");
    expect((await run("artikel_suchen", { suchbegriff: "schraube" }))[0]).toMatchObject({ lieferant: "Vessler", ekPreisEuro: 0.1, mindestbestand: 3, unterMindestbestand: true });
  });
});

describe("lagerstatus", () => {
  test("on an empty store", async () => {
    expect(await executeAssistantTool("lagerstatus", {})).toBe('{"sektionen":[],"artikelGesamt":0,"gesamtwertEuro":0,"unterMindestbestand":[]}');
  });

  test("on the demo data", async () => {
    await seedDemoData();
    expect(await run("lagerstatus")).toEqual({
      sektionen: [
        { name: "Rohre", artikel: 4 },
        { name: "Platten", artikel: 4 },
        { name: "Eisen & Stahl", artikel: 3 },
        { name: "Schrauben & Kleinteile", artikel: 3 },
      ],
      artikelGesamt: 14,
      gesamtwertEuro: 4111,
      unterMindestbestand: [
        "R-1002 · PVC-U Rohr DN 110 (12 m, Minimum 20)",
        "P-2002 · PP Platte 8 mm (2×1 m) (4 Platte, Minimum 6)",
        "E-3003 · Rundstahl Ø 20 mm (3 m) (7 Stange, Minimum 10)",
        "K-4003 · Kabelbinder 300 mm (Pack à 100) (3 Paket, Minimum 4)",
      ],
    });
  });

  test("the minimum in plain form beside the German stock; articles of a missing section count nowhere; value to the cent", async () => {
    const s = await ensureSection("Rohre");
    await createArticle(articleInput({ artikelnummer: "A", name: "a", sectionId: s, menge: 1234.5, einheit: "m", mindestbestand: 2000.5, ekPreis: 0.001 }));
    await createArticle(articleInput({ artikelnummer: "B", name: "b", sectionId: 77, menge: 2, mindestbestand: 2.5, ekPreis: 0.0025 }));
    expect(await run("lagerstatus")).toEqual({
      sektionen: [{ name: "Rohre", artikel: 1 }],
      artikelGesamt: 2,
      gesamtwertEuro: 1.24, // 1.2345 + 0.005
      unterMindestbestand: ["A · a (1.234,5 m, Minimum 2000.5)", "B · b (2 Stück, Minimum 2.5)"],
    });
  });
});

describe("bestellvorschlaege", () => {
  test("nothing to suggest answers the message object", async () => {
    await article("A-1", "Rohr", { menge: 5, mindestbestand: 1 });
    expect(await executeAssistantTool("bestellvorschlaege", {})).toBe('{"meldung":"Aktuell muss nichts nachbestellt werden."}');
  });

  test("the demo data give the four critical articles in order", async () => {
    await seedDemoData();
    const list = await run("bestellvorschlaege");
    expect(list.map((s: { artikel: string }) => s.artikel)).toEqual([
      "R-1002 · PVC-U Rohr DN 110",
      "P-2002 · PP Platte 8 mm (2×1 m)",
      "E-3003 · Rundstahl Ø 20 mm (3 m)",
      "K-4003 · Kabelbinder 300 mm (Pack à 100)",
    ]);
    expect(list[0]).toEqual({
      artikel: "R-1002 · PVC-U Rohr DN 110",
      bestand: "12 m",
      mindestbestand: 20,
      verbrauchProTag: 0,
      reichweiteTage: null,
      bestellvorschlag: "28 m",
      lieferant: "Kunststoff-Nord GmbH",
      ekPreisEuro: 9.8,
      unterMindestbestand: true,
    });
  });

  test("a covering article without minimum or supplier", async () => {
    const id = await article("A-1", "Band", { menge: 20.5, einheit: "Rolle" });
    await bookAgo(id, DAY, 60);
    await bookAgo(id, DAY, -60);
    expect(await run("bestellvorschlaege")).toEqual([
      {
        artikel: "A-1 · Band",
        bestand: "20,5 Rolle",
        mindestbestand: null,
        verbrauchProTag: 1,
        reichweiteTage: 20,
        bestellvorschlag: "30 Rolle",
        lieferant: null,
        ekPreisEuro: null,
        unterMindestbestand: false,
      },
    ]);
  });
});

describe("lagerleiter_bericht", () => {
  const THIRTY = 2_592_000_000;
  const HALF_YEAR = 15_552_000_000;

  test("the edges of the 30- and 180-day windows", async () => {
    const edge30 = await article("A-30", "genau 30 Tage", { menge: 100 });
    const past30 = await article("A-31", "30 Tage und 1 ms", { menge: 100 });
    const edge180 = await article("A-180", "genau 180 Tage", { menge: 100 });
    const past180 = await article("A-181", "180 Tage und 1 ms", { menge: 100 });
    await article("A-0", "leer, nie entnommen", { menge: 0 });
    await article("A-NEU", "nie entnommen", { menge: 1, ekPreis: 2.5 });
    await bookAgo(edge30, THIRTY, -4);
    await bookAgo(past30, THIRTY + 1, -9);
    await bookAgo(edge180, HALF_YEAR, -1);
    await bookAgo(past180, HALF_YEAR + 1, -1);
    await bookAgo(past180, DAY, 5); // a receipt does not end a slow mover
    await bookAgo(edge30, -DAY, 2); // a movement dated tomorrow is a recent one

    const r = await run("lagerleiter_bericht");
    // five "neu" movements now, the withdrawal exactly 30 days old, yesterday's and tomorrow's receipts
    expect(r.bewegungenLetzte30Tage).toBe(8);
    expect(r.topVerbraucher30Tage).toEqual([{ artikel: "A-30 · genau 30 Tage", entnommen30Tage: 4 }]);
    expect(r.ladenhueter.artikel.map((a: { artikel: string }) => a.artikel)).toEqual(["A-181 · 180 Tage und 1 ms", "A-NEU · nie entnommen"]);
    expect(r.ladenhueter).toMatchObject({ anzahl: 2, gebundenesKapitalEuro: 2.5 });
  });

  test("top consumers: largest first, ties by their first withdrawal in the window, five at most, deleted ones by id", async () => {
    const ids: number[] = [];
    for (const n of ["A", "B", "C", "D", "E", "F", "G"]) ids.push(await article(n, n, { menge: 1000 }));
    const [a, b, c, d, e, f, g] = ids;
    // C's first withdrawal is booked before B's (lower id) but dated later: key order decides the tie.
    await bookAgo(c, 5 * DAY, -1.5);
    await bookAgo(g, 9 * DAY, -0.1);
    await bookAgo(b, 8 * DAY, -2);
    await bookAgo(a, 7 * DAY, -3);
    await bookAgo(c, 6 * DAY, -0.5);
    await bookAgo(d, 5 * DAY, -5);
    await bookAgo(e, 4 * DAY, -0.2);
    await bookAgo(f, 3 * DAY, -0.1);
    await bookAgo(a, 2 * DAY, 50); // receipts do not reduce what was withdrawn
    await bookAgo(b, 40 * DAY, -100); // outside the window
    await deleteArticle(d);

    const r = await run("lagerleiter_bericht");
    expect(r.topVerbraucher30Tage).toEqual([
      { artikel: `#${d}`, entnommen30Tage: 5 },
      { artikel: "A · A", entnommen30Tage: 3 },
      { artikel: "C · C", entnommen30Tage: 2 },
      { artikel: "B · B", entnommen30Tage: 2 },
      { artikel: "E · E", entnommen30Tage: 0.2 },
    ]);
    expect(r.artikelGesamt).toBe(6);
  });

  test("the 30-day sum adds withdrawals in key order, whatever their times", async () => {
    const a = await article("A", "A", { menge: 10 });
    // Booked in this key order, dated the other way round (as after a restore or a clock change).
    await bookAgo(a, 1 * DAY, -0.1);
    await bookAgo(a, 2 * DAY, -0.2);
    await bookAgo(a, 3 * DAY, -0.3);
    const r = await run("lagerleiter_bericht");
    // 0.1 + 0.2 + 0.3 in doubles; time order would give 0.3 + 0.2 + 0.1 = 0.6.
    expect(r.topVerbraucher30Tage).toEqual([{ artikel: "A · A", entnommen30Tage: 0.6000000000000001 }]);
  });

  test("ten slow movers are listed, all of them counted and valued", async () => {
    for (let i = 1; i <= 12; i++) await article(`S-${i}`, `Ladenhüter ${i}`, { menge: i, ekPreis: 1.005, einheit: "Paar" });
    const r = await run("lagerleiter_bericht");
    expect(r.ladenhueter.anzahl).toBe(12);
    expect(r.ladenhueter.artikel).toHaveLength(10);
    expect(r.ladenhueter.artikel[0]).toEqual({ artikel: "S-1 · Ladenhüter 1", bestand: "1 Paar", wertEuro: 1 });
    expect(r.ladenhueter.gebundenesKapitalEuro).toBe(78.39); // 78 × 1.005 = 78.39
  });

  test("on the demo data", async () => {
    await seedDemoData();
    const r = await run("lagerleiter_bericht");
    expect(r).toMatchObject({
      artikelGesamt: 14,
      lagerwertEuro: 4111,
      bewegungenLetzte30Tage: 18,
      nachbestellen: ["R-1002 · PVC-U Rohr DN 110", "P-2002 · PP Platte 8 mm (2×1 m)", "E-3003 · Rundstahl Ø 20 mm (3 m)", "K-4003 · Kabelbinder 300 mm (Pack à 100)"],
      topVerbraucher30Tage: [
        { artikel: "R-1001 · PVC-U Rohr DN 50", entnommen30Tage: 6 },
        { artikel: "P-2001 · PE-HD Platte 10 mm (2×1 m)", entnommen30Tage: 2 },
        { artikel: "K-4001 · Schrauben M8×40 VA (Pack à 100)", entnommen30Tage: 1 },
      ],
    });
    expect(r.ladenhueter).toMatchObject({ anzahl: 11, gebundenesKapitalEuro: 2899.3 });
  });
});
