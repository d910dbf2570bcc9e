// Whole-table work for the files: the CSV import's writes, the backup's reads
// and the restore's replacement of the four data tables.

import { checkedNumbers } from "./booking";
import { getDb } from "./db";
import { currentUserName } from "./meta";
import type { Article, ArticleInput, Movement, Section, StocktakeRecord } from "./records";
import { ArticleDisplayName, SECTION_COLOURS } from "./vocabulary";

/** One article row of an import: the stored fields, the section by name; "" as number = numbered here. */
export interface ImportedArticle extends Omit<ArticleInput, "sectionId" | "bild"> {
  sektion: string;
}

export interface CsvImportResult {
  /** Articles created. */
  angelegt: number;
  /** Rows skipped because an article with their number exists. */
  uebersprungen: number;
}

const fold = (s: unknown) => String(s).toLowerCase();

/**
 * Creates the rows' articles in file order, in one transaction with their
 * sections and "neu" movements, so a failure leaves nothing behind. A row
 * whose number (ignoring case) exists already, or came earlier in the rows,
 * is skipped. Rows without number get "ART-" + the last six digits of the
 * time + "-" + their position among the created ones.
 */
export async function importArticles(given: readonly ImportedArticle[]): Promise<CsvImportResult> {
  const rows = given.map(checkedNumbers);
  const von = await currentUserName();
  const db = getDb();
  return db.transaction("rw", db.sections, db.articles, db.movements, async () => {
    // One read of the number index and of the (small) section table serves
    // every row; nothing else can write these tables while this runs.
    const numbers = new Set((await db.articles.orderBy("artikelnummer").uniqueKeys()).map(fold));
    const sections = await db.sections.toArray();
    const sectionIds = new Map<string, number>();
    for (const s of sections) if (!sectionIds.has(fold(s.name))) sectionIds.set(fold(s.name), s.id);
    let sectionCount = sections.length;

    const created: Omit<Article, "id">[] = [];
    let uebersprungen = 0;
    for (const row of rows) {
      const { sektion, ...fields } = row;
      if (fields.artikelnummer !== "" && numbers.has(fold(fields.artikelnummer))) {
        uebersprungen++;
        continue;
      }
      let sectionId = sectionIds.get(fold(sektion));
      if (sectionId === undefined) {
        sectionId = await db.sections.add({
          name: sektion,
          farbe: SECTION_COLOURS[sectionCount % SECTION_COLOURS.length],
          createdAt: new Date(),
        });
        sectionIds.set(fold(sektion), sectionId);
        sectionCount++;
      }
      const artikelnummer =
        fields.artikelnummer || `ART-${String(Date.now()).slice(-6)}-${created.length + 1}`;
      numbers.add(fold(artikelnummer));
      const createdAt = new Date();
      created.push({ ...fields, artikelnummer, sectionId, bild: null, createdAt, updatedAt: new Date() });
    }

    const ids = await db.articles.bulkAdd(created as Article[], { allKeys: true });
    const movements: Omit<Movement, "id">[] = [];
    created.forEach((a, i) => {
      if (a.menge > 0) {
        movements.push({
          articleId: ids[i],
          label: ArticleDisplayName(a),
          einheit: a.einheit,
          delta: a.menge,
          neuerBestand: a.menge,
          typ: "neu",
          notiz: "Artikel angelegt",
          von,
          createdAt: new Date(),
        });
      }
    });
    await db.movements.bulkAdd(movements as Movement[]);
    return { angelegt: created.length, uebersprungen };
  });
}

/** The four data tables as a backup holds them, each in ascending id order (four reads started together). */
export async function dataTables(): Promise<{
  sections: Section[];
  articles: Article[];
  movements: Movement[];
  inventuren: StocktakeRecord[];
}> {
  const db = getDb();
  const [sections, articles, movements, inventuren] = await Promise.all([
    db.sections.toArray(),
    db.articles.toArray(),
    db.movements.toArray(),
    db.inventuren.toArray(),
  ]);
  return { sections, articles, movements, inventuren };
}

/** Records as a restore adds them: each may carry its id; one without gets a new one. */
export interface RestoredTables {
  sections: readonly Partial<Section>[];
  articles: readonly Partial<Article>[];
  movements: readonly Partial<Movement>[];
  inventuren: readonly Partial<StocktakeRecord>[];
}

// A record without a usable id ("id": null in a file) is numbered by the database.
function withOwnId<T extends { id?: unknown }>(records: readonly T[]): T[] {
  return records.map((r) => {
    if (r.id !== null && r.id !== undefined) return r;
    const { id: _id, ...rest } = r;
    return rest as T;
  });
}

/**
 * Replaces sections, articles, movements and stocktakes by the given records
 * in one transaction: afterwards all four hold them, or on any error all four
 * keep what they held. Records keep their ids; the database numbers new
 * records above them. `meta` is not touched.
 */
export async function replaceDataTables(tables: RestoredTables): Promise<void> {
  const db = getDb();
  await db.transaction("rw", [db.sections, db.articles, db.movements, db.inventuren], async () => {
    await Promise.all([db.sections.clear(), db.articles.clear(), db.movements.clear(), db.inventuren.clear()]);
    await db.sections.bulkAdd(withOwnId(tables.sections) as Section[]);
    await db.articles.bulkAdd(withOwnId(tables.articles) as Article[]);
    await db.movements.bulkAdd(withOwnId(tables.movements) as Movement[]);
    await db.inventuren.bulkAdd(withOwnId(tables.inventuren) as StocktakeRecord[]);
  });
}
