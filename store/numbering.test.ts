import { beforeEach, expect, test } from "vitest";
import { bookMovement, createArticle, ensureSection } from "./booking";
import { getDb, resetDbForTests } from "./db";
import { addSection } from "./sections";
import { finishStocktake, type KeyValueStorage } from "./stocktake";
import { articleInput } from "./testing";
import { importArticles, replaceDataTables } from "./transfer";

beforeEach(resetDbForTests);

type DataTable = "sections" | "articles" | "movements" | "inventuren";

// A record added with the generator's last key leaves it no number, also once the record is gone.
async function useUp(table: DataTable): Promise<void> {
  const t = getDb()[table];
  await t.add({ id: 2 ** 53 } as never);
  await t.delete(2 ** 53);
}

const noStorage: KeyValueStorage = { getItem: () => null, setItem: () => {}, removeItem: () => {} };
const row = { artikelnummer: "", name: "Neu", menge: 3, einheit: "m", mindestbestand: null, lagerort: "", ekPreis: null, vkPreis: null, lieferant: "", gewicht: null, masse: "", notiz: "" };

test.each<[string, DataTable, (article: number) => Promise<unknown>]>([
  ["a section from the settings page", "sections", () => addSection("Neu", "#fbbf24")],
  ["a section by name", "sections", () => ensureSection("Neu")],
  ["an article", "articles", () => createArticle(articleInput({ artikelnummer: "N" }))],
  ["an article's start stock movement", "movements", () => createArticle(articleInput({ artikelnummer: "N", menge: 2 }))],
  ["a booking", "movements", (article) => bookMovement(article, 1, "zugang")],
  ["a stocktake's difference", "movements", (article) => finishStocktake({ startedAt: "2026-12-14T07:30:00.000Z", counts: { [article]: "9" } }, noStorage)],
  ["a finished stocktake", "inventuren", (article) => finishStocktake({ startedAt: "2026-12-14T07:30:00.000Z", counts: { [article]: "5" } }, noStorage)],
  ["an article of a CSV import", "articles", () => importArticles([{ ...row, sektion: "Rohre" }])],
  ["a restored record without id", "articles", () => replaceDataTables({ sections: [], articles: [{ ...articleInput(), createdAt: new Date(), updatedAt: new Date() }], movements: [], inventuren: [] })],
])("%s where the numbers are used up is refused in German, and nothing is written", async (_label, table, create) => {
  const section = await ensureSection("Rohre");
  const article = await createArticle(articleInput({ sectionId: section, menge: 5 }));
  await useUp(table);
  const db = getDb();
  const before = await Promise.all([db.sections.count(), db.articles.count(), db.movements.count(), db.inventuren.count()]);

  const failure = await create(article).catch((e: Error) => e);
  expect(failure).toBeInstanceOf(Error);
  const plural = { sections: "Sektionen", articles: "Artikel", movements: "Bewegungen", inventuren: "Inventuren" }[table];
  expect((failure as Error).message).toContain(`Es können keine neuen ${plural} angelegt werden: die Nummern sind aufgebraucht.`);
  expect((failure as Error).name).toBe("Error");
  expect(await Promise.all([db.sections.count(), db.articles.count(), db.movements.count(), db.inventuren.count()])).toEqual(before);
});
