import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { createArticle, ensureSection } from "./booking";
import { getDb, resetDbForTests } from "./db";
import { setMeta } from "./meta";
import { articleInput } from "./testing";
import { importArticles, replaceDataTables, type ImportedArticle } from "./transfer";
import { SECTION_COLOURS } from "./vocabulary";

beforeEach(resetDbForTests);
afterEach(() => vi.restoreAllMocks());

function row(p: Partial<ImportedArticle>): ImportedArticle {
  const { sectionId: _s, bild: _b, ...input } = articleInput({ artikelnummer: "", name: "Zeile" });
  return { ...input, sektion: "Allgemein", ...p };
}

async function tables() {
  const db = getDb();
  return {
    sections: await db.sections.toArray(),
    articles: await db.articles.toArray(),
    movements: await db.movements.toArray(),
    inventuren: await db.inventuren.toArray(),
  };
}

describe("importArticles", () => {
  test("duplicate numbers ignoring case: existing ones and earlier rows of the same import", async () => {
    await createArticle(articleInput({ artikelnummer: "R-1001" }));
    const result = await importArticles([
      row({ artikelnummer: "r-1001" }),
      row({ artikelnummer: "Neu-1", name: "erste" }),
      row({ artikelnummer: "NEU-1", name: "zweite" }),
      row({ artikelnummer: "neu-2", name: "dritte" }),
    ]);
    expect(result).toEqual({ angelegt: 2, uebersprungen: 2 });
    expect((await getDb().articles.toArray()).map((a) => [a.artikelnummer, a.name])).toEqual([
      ["R-1001", "Testartikel"],
      ["Neu-1", "erste"],
      ["neu-2", "dritte"],
    ]);
  });

  test("sections by name ignoring case, new ones with the colour by count; a skipped row creates none", async () => {
    const rohre = await ensureSection("Rohre");
    await createArticle(articleInput({ artikelnummer: "X" }));
    await importArticles([
      row({ sektion: "ROHRE" }),
      row({ artikelnummer: "x", sektion: "Nie angelegt" }),
      row({ sektion: "Platten" }),
      row({ sektion: "platten" }),
      row({ sektion: "Allgemein" }),
    ]);
    const { sections, articles } = await tables();
    expect(sections.map((s) => [s.name, s.farbe])).toEqual([
      ["Rohre", SECTION_COLOURS[0]],
      ["Platten", SECTION_COLOURS[1]],
      ["Allgemein", SECTION_COLOURS[2]],
    ]);
    expect(articles.slice(1).map((a) => a.sectionId)).toEqual([rohre, sections[1].id, sections[1].id, sections[2].id]);
  });

  test('a stock above 0 gets its "neu" movement with the booking person; 0 and negative stock get none', async () => {
    await setMeta("konto", '{"name":"Jana"}');
    await importArticles([
      row({ artikelnummer: "A", name: "Rohr", einheit: "m", menge: 2.5 }),
      row({ artikelnummer: "B", menge: 0 }),
      row({ artikelnummer: "C", menge: -3 }),
    ]);
    const { articles, movements } = await tables();
    expect(articles.map((a) => a.menge)).toEqual([2.5, 0, -3]);
    expect(movements).toEqual([
      {
        id: 1, articleId: articles[0].id, label: "A · Rohr", einheit: "m", delta: 2.5, neuerBestand: 2.5,
        typ: "neu", notiz: "Artikel angelegt", von: "Jana", createdAt: expect.any(Date),
      },
    ]);
    expect(articles[0]).toMatchObject({ bild: null, createdAt: expect.any(Date), updatedAt: expect.any(Date) });
  });

  test("a database error on the way leaves no article, section or movement behind", async () => {
    await ensureSection("Alt");
    const before = await tables();
    // The second row's movement fails, after a new section and the first article were added.
    const add = getDb().movements.add.bind(getDb().movements);
    vi.spyOn(getDb().movements, "add").mockImplementationOnce(add).mockRejectedValueOnce(new Error("Speicher voll"));
    await expect(importArticles([row({ sektion: "Neu", menge: 1 }), row({ menge: 2 })])).rejects.toThrow("Speicher voll");
    expect(await tables()).toEqual(before);
  });

  test.each([
    ["stock NaN", { menge: NaN }],
    ["infinite minimum", { mindestbestand: Infinity }],
    ["purchase price beyond three exact decimals", { ekPreis: 2 ** 53 / 1000 + 1 }],
    ["weight beyond it", { gewicht: -(2 ** 53) }],
  ])("%s is refused with the store's message before anything is written", async (_label, bad) => {
    await expect(importArticles([row({ artikelnummer: "ok" }), row(bad)])).rejects.toThrow("Ungültige Menge");
    expect((await tables()).articles).toEqual([]);
  });
});

describe("replaceDataTables", () => {
  const T = new Date("2026-12-14T10:00:00Z");

  test("keeps ids; records without id get new ones above every id used", async () => {
    await createArticle(articleInput({ artikelnummer: "alt" }));
    await replaceDataTables({
      sections: [{ id: 7, name: "S", farbe: "#fbbf24", createdAt: T }],
      articles: [{ ...articleInput({ sectionId: 7 }), id: 40, createdAt: T, updatedAt: T }, { ...articleInput(), id: null as unknown as number, createdAt: T, updatedAt: T }],
      movements: [],
      inventuren: [],
    });
    expect((await getDb().articles.toArray()).map((a) => a.id)).toEqual([40, 41]);
    expect(await createArticle(articleInput())).toBe(42);
    expect(await ensureSection("Neu")).toBe(8);
  });

  test("two records of one list with the same id abort it: all four tables keep their contents", async () => {
    const s = await ensureSection("Rohre");
    await createArticle(articleInput({ sectionId: s, menge: 3 }));
    await getDb().inventuren.add({ startedAt: T, finishedAt: T, positionen: [], differenzen: 0, wertdifferenz: 0 } as never);
    const before = await tables();
    await expect(
      replaceDataTables({
        sections: [{ id: 1, name: "Neu", farbe: "#fbbf24", createdAt: T }],
        articles: [{ ...articleInput(), id: 5, createdAt: T, updatedAt: T }],
        movements: [],
        inventuren: [
          { id: 3, startedAt: T, finishedAt: T, positionen: [], differenzen: 0, wertdifferenz: 0 },
          { id: 3, startedAt: T, finishedAt: T, positionen: [], differenzen: 0, wertdifferenz: 0 },
        ],
      }),
    ).rejects.toThrow();
    expect(await tables()).toEqual(before);
  });

  test.each([
    ["an id", { sections: [{ id: 2 ** 52 + 1, name: "S", farbe: "#fbbf24", createdAt: T }] }],
    ["a reference", { movements: [{ articleId: 2 ** 53, label: "", einheit: "m", delta: 1, neuerBestand: 1, typ: "zugang" as const, notiz: "", von: "", createdAt: T }] }],
  ])("%s above 2^52, which would bring a generator near its end, is refused and nothing changes", async (_label, lists) => {
    await ensureSection("Rohre");
    const before = await tables();
    await expect(replaceDataTables({ sections: [], articles: [], movements: [], inventuren: [], ...lists })).rejects.toThrow(`über ${2 ** 52}`);
    expect(await tables()).toEqual(before);
  });
});
