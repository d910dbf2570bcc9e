import { beforeEach, expect, test } from "vitest";
import { executeAssistantTool } from "@/assistant/executor";
import { importArticlesCsv } from "@/shared/files/articlesCsv";
import { exportBackupJson, restoreBackupJson } from "@/shared/files/backup";
import { addArticle, bookMovement, createArticle, ensureSection, findOrAddSection } from "./booking";
import { getDb, resetDbForTests } from "./db";
import { seedDemoData } from "./demo";
import { bookCancellation } from "./journal";
import { addNumbered, MAX_RESTORED_ID, numbersUsedUpText } from "./numbering";
import { addSection, deleteAllData } from "./sections";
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

// A profile restored from a file whose table under test ends `room` numbers
// before the limit (the other tables at 1), as a user's own profile can.
async function restoredNear(table: DataTable | null, room = 0) {
  const at = (t: DataTable) => (t === table ? MAX_RESTORED_ID - room : 1);
  const ids = { section: at("sections"), article: at("articles") };
  const t = "2026-12-14T09:30:00.000Z";
  await restoreBackupJson(JSON.stringify({
    app: "kistenwart",
    sections: [{ id: ids.section, name: "Rohre", farbe: "#fbbf24", createdAt: t }],
    articles: [{ ...articleInput({ artikelnummer: "R-1", sectionId: ids.section, menge: 5 }), id: ids.article, createdAt: t, updatedAt: t, bildDataUrl: null }],
    movements: [{ id: at("movements"), articleId: ids.article, label: "R-1 · Rohr", einheit: "m", delta: 5, neuerBestand: 5, typ: "neu", notiz: "", von: "", createdAt: t }],
    inventuren: [{ id: at("inventuren"), startedAt: t, finishedAt: t, positionen: [], differenzen: 0, wertdifferenz: 0 }],
  }));
  return ids;
}

async function allTables() {
  const db = getDb();
  const [sections, articles, movements, inventuren, meta] = await Promise.all([
    db.sections.toArray(), db.articles.toArray(), db.movements.toArray(), db.inventuren.toArray(), db.meta.toArray(),
  ]);
  return { sections, articles, movements, inventuren, meta };
}

// The document as read, without its time of export; the order of a record's fields means nothing.
const content = (text: string) => ({ ...JSON.parse(text), exportedAt: undefined });
const csvRow = (step: number) => `Artikelnummer;Name;Sektion;Menge\r\nC-${step};Neu;Rohre;0`;
const finishCounting = (article: number, step: number, count: string) =>
  finishStocktake({ startedAt: `2026-12-1${5 + step}T07:30:00.000Z`, counts: { [article]: count } }, noStorage);

type Ids = Awaited<ReturnType<typeof restoredNear>>;

// Each path, with the table whose numbers it runs out of and how many are left
// for exactly two of its creations.
test.each<[string, DataTable, number, (ids: Ids, step: number) => Promise<unknown>]>([
  ["a section from the settings page", "sections", 2, (_, step) => addSection(`Neu ${step}`, "#fbbf24")],
  ["a section by name (article form, assistant)", "sections", 2, (_, step) => ensureSection(`Neu ${step}`)],
  ["an article from the form", "articles", 2, (ids, step) => createArticle(articleInput({ artikelnummer: `N-${step}`, sectionId: ids.section }))],
  ["an article's start stock movement", "movements", 2, (ids, step) => createArticle(articleInput({ artikelnummer: `N-${step}`, sectionId: ids.section, menge: 2 }))],
  ["a booking", "movements", 2, (ids) => bookMovement(ids.article, 1, "zugang")],
  ["a cancellation in the journal", "movements", 2, (ids) => bookCancellation({ articleId: ids.article, delta: -1, createdAt: new Date() })],
  ["a CSV import", "articles", 2, (_, step) => importArticlesCsv(csvRow(step))],
  ["a CSV import's section", "sections", 2, (_, step) => importArticlesCsv(csvRow(step).replace("Rohre", `Neu ${step}`))],
  ["the demo data (18 movements, then 4)", "movements", 22, () => seedDemoData()],
  ["a stocktake's bookings", "movements", 2, (ids, step) => finishCounting(ids.article, step, String(6 + step))],
  ["a finished stocktake", "inventuren", 2, (ids, step) => finishCounting(ids.article, step, "5")],
  ["the assistant's sektion_anlegen", "sections", 2, (_, step) => executeAssistantTool("sektion_anlegen", { name: `Neu ${step}` })],
  ["the assistant's artikel_anlegen", "articles", 2, (_, step) => executeAssistantTool("artikel_anlegen", { name: "Neu", sektion: "Rohre", artikelnummer: `A-${step}` })],
  ["the assistant's bestand_buchen", "movements", 2, () => executeAssistantTool("bestand_buchen", { artikel: "R-1", delta: 1 })],
])("%s: two creations up to the limit, the third is refused in German and stores nothing; every export restores", async (_label, table, room, create) => {
  const ids = await restoredNear(table, room);
  const exports: string[] = [];
  // The program's own backup restores into the same profile, which then holds just what it held.
  const backupRestores = async () => {
    const held = await allTables();
    const text = await exportBackupJson();
    await restoreBackupJson(text);
    expect(await allTables()).toEqual(held);
    exports.push(text);
  };

  await create(ids, 0);
  await backupRestores();
  await create(ids, 1);
  await backupRestores();
  const held = await allTables();
  await expect(create(ids, 2)).rejects.toThrow(numbersUsedUpText(table));
  expect(await allTables()).toEqual(held);
  await backupRestores();
  // Neither "Alle Daten löschen" nor a restore gives the numbers back.
  await deleteAllData();
  await expect(create(await restoredNear(null), 2)).rejects.toThrow(numbersUsedUpText(table));

  // And into a fresh profile, as it was written.
  for (const text of exports) {
    await resetDbForTests();
    await restoreBackupJson(text);
    expect(content(await exportBackupJson())).toEqual(content(text));
  }
});

test("a write refused at the limit gives its numbers back: after an import of three rows, two single articles are created", async () => {
  await restoredNear("articles", 2);
  await expect(importArticlesCsv(`${csvRow(0)}\r\nC-1;Neu;Rohre;0\r\nC-2;Neu;Rohre;0`)).rejects.toThrow(numbersUsedUpText("articles"));
  expect(await getDb().articles.count()).toBe(1);
  await importArticlesCsv(csvRow(1));
  await importArticlesCsv(csvRow(2));
  expect((await getDb().articles.toArray()).map((a) => a.id)).toEqual([MAX_RESTORED_ID - 2, MAX_RESTORED_ID - 1, MAX_RESTORED_ID]);
});

test("a caller that catches the refusal inside its transaction still stores nothing of it", async () => {
  await restoredNear("sections", 0);
  const db = getDb();
  await expect(
    db.transaction("rw", [db.sections, db.articles, db.movements, db.meta], async () => {
      await addArticle(db, articleInput({ artikelnummer: "N-1", sectionId: 1 }), "");
      await findOrAddSection(db, "Neu").catch(() => {});
    }),
  ).rejects.toThrow();
  expect([await db.sections.count(), await db.articles.count()]).toEqual([1, 1]);
});

test("a numbered add made outside any transaction is refused at the limit and stores nothing", async () => {
  await restoredNear("sections", 0);
  const db = getDb();
  await expect(addNumbered(db.sections, { name: "Neu", farbe: "#fbbf24", createdAt: new Date() })).rejects.toThrow(numbersUsedUpText("sections"));
  expect(await db.sections.count()).toBe(1);
});
