// Whole-table work for the files: the CSV import's writes, the backup's reads
// and the restore's replacement of the four data tables.

import { addArticle, findOrAddSection, INVALID_QUANTITY, invalidNumberField, type ArticleNumberField } from "./booking";
import type { Table } from "dexie";
import { getDb } from "./db";
import { currentUserName } from "./meta";
import { markRestored } from "./writes";
import { bulkAddNumbered, MAX_RESTORED_ID } from "./numbering";
import type { Article, ArticleInput, Movement, Section, StocktakeRecord } from "./records";

/** One article row of an import: the stored fields, the section by name; "" as number = numbered here. */
export interface ImportedArticle extends Omit<ArticleInput, "sectionId" | "bild"> {
  sektion: string;
  /** Where the row stands in its file, for a refusal that names it. */
  zeile?: number;
  /** Header of the column each number came from. */
  spalten?: Partial<Record<ArticleNumberField, string>>;
}

export interface CsvImportResult {
  /** Articles created. */
  angelegt: number;
  /** Rows skipped because an article with their number exists. */
  uebersprungen: number;
}

const fold = (s: unknown) => String(s).toLowerCase();

/** What a file's number column holds when the store cannot keep its value exactly. */
export const INVALID_NUMBER = "Ungültige Zahl";

// "Zeile 7, Spalte „EK-Preis“: Ungültige Zahl"; a row without place gives the store's bare message.
function refusedNumber(row: ImportedArticle, field: ArticleNumberField): Error {
  if (row.zeile === undefined) return new Error(INVALID_QUANTITY);
  return new Error(`Zeile ${row.zeile}, Spalte „${row.spalten?.[field] ?? field}“: ${INVALID_NUMBER}`);
}

/**
 * Creates the rows' articles in file order, in one transaction with their
 * sections and "neu" movements, so a failure leaves nothing behind; sections
 * and articles are made by the store's own creation rules. A row whose number
 * (ignoring case) exists already, or came earlier in the rows, is skipped
 * without its numbers being looked at; a number out of range in any other row
 * refuses the whole import, naming its place. Rows without number get "ART-" +
 * the last six digits of the time + "-" + their position among the created ones.
 */
export async function importArticles(rows: readonly ImportedArticle[]): Promise<CsvImportResult> {
  const von = await currentUserName();
  const db = getDb();
  return db.transaction("rw", db.sections, db.articles, db.movements, async () => {
    // One read of the number index serves every row's duplicate check;
    // nothing else can write these tables while this runs. A plain key
    // cursor, not a unique one: the desktop window's engine refuses a unique
    // cursor over an empty index ("UnknownError"), i.e. every import into an
    // empty article table.
    const numbers = new Set((await db.articles.orderBy("artikelnummer").keys()).map(fold));

    // First every row is decided (skipped, refused or created) before anything is written.
    const planned: { sektion: string; fields: Omit<ImportedArticle, "sektion" | "zeile" | "spalten"> }[] = [];
    let uebersprungen = 0;
    for (const row of rows) {
      const { sektion, zeile: _z, spalten: _s, ...fields } = row;
      if (fields.artikelnummer !== "" && numbers.has(fold(fields.artikelnummer))) {
        uebersprungen++;
        continue;
      }
      const bad = invalidNumberField(fields);
      if (bad !== null) throw refusedNumber(row, bad);
      const artikelnummer = fields.artikelnummer || `ART-${String(Date.now()).slice(-6)}-${planned.length + 1}`;
      numbers.add(fold(artikelnummer));
      planned.push({ sektion, fields: { ...fields, artikelnummer } });
    }

    // Each section name is looked up (and made) once, in the order the rows first name it.
    const sectionIds = new Map<string, number>();
    for (const { sektion } of planned) {
      if (!sectionIds.has(fold(sektion))) sectionIds.set(fold(sektion), await findOrAddSection(db, sektion));
    }

    // The adds are queued without waiting for each: the transaction runs them
    // in file order, and one failure still aborts it as a whole.
    await Promise.all(
      planned.map(({ sektion, fields }) =>
        addArticle(db, { ...fields, sectionId: sectionIds.get(fold(sektion))!, bild: null }, von),
      ),
    );
    return { angelegt: planned.length, uebersprungen };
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

/** A restore's list the database refused: which list, the record's position (from 0), the engine's error name. */
export class RestoreWriteError extends Error {
  constructor(
    readonly list: keyof RestoredTables,
    readonly position: number,
    readonly reason: string,
    readonly cause: unknown,
  ) {
    super(`${list}[${position}]: ${reason}`);
    this.name = "RestoreWriteError";
  }
}

type BulkFailure = { failuresByPos?: Record<string, unknown> };

/** Largest id or reference a restore takes; no table numbers a record above it. */
export { MAX_RESTORED_ID };

// The highest of the given ids that a record could carry (whole, above 0), or 0.
function highestId(ids: Iterable<unknown>): number {
  let top = 0;
  for (const id of ids) if (typeof id === "number" && Number.isInteger(id) && id > top) top = id;
  return top;
}

/**
 * Per table, the highest id its restored records carry or another list names:
 * a movement's article, an article's section. New records are numbered above
 * it, so an article created later never takes over the journal of one the
 * backup did not hold.
 */
function idCeilings(tables: RestoredTables): Record<keyof RestoredTables, number> {
  const ids = (list: readonly { id?: unknown }[]) => list.map((r) => r.id);
  const ceilings = {
    sections: Math.max(highestId(ids(tables.sections)), highestId(tables.articles.map((a) => a.sectionId))),
    articles: Math.max(highestId(ids(tables.articles)), highestId(tables.movements.map((m) => m.articleId))),
    movements: highestId(ids(tables.movements)),
    inventuren: highestId(ids(tables.inventuren)),
  };
  // The file's reader refuses such ids by place; this guards the profile against any other caller.
  for (const [list, top] of Object.entries(ceilings)) {
    if (top > MAX_RESTORED_ID) throw new Error(`Die Liste „${list}“ nennt eine Nummer über ${MAX_RESTORED_ID}.`);
  }
  return ceilings;
}

// A record added with its own key moves the key generator past that key, also
// once the record is gone again; the placeholder holds no other field.
async function numberAbove(table: Table, ceiling: number): Promise<void> {
  if (ceiling < 1) return;
  await table.add({ id: ceiling });
  await table.delete(ceiling);
}

/**
 * Replaces sections, articles, movements and stocktakes by the given records
 * in one transaction: afterwards all four hold them, or on any error all four
 * keep what they held. Records keep their ids; a record without one, and every
 * record created later, is numbered above every id the lists hold or name.
 * `meta` keeps what it holds; the restore's mark, written and removed in the
 * same transaction, tells every window that the tables were replaced. A
 * record the database refuses (not a full disk) is named by a `RestoreWriteError`.
 */
export async function replaceDataTables(tables: RestoredTables): Promise<void> {
  const db = getDb();
  const addList = async (table: Table, list: keyof RestoredTables) => {
    try {
      // Records without id are numbered like every new record, refused in German past the limit.
      await bulkAddNumbered(table, withOwnId(tables[list]));
    } catch (error) {
      const failures = (error as BulkFailure).failuresByPos ?? {};
      const [pos, first] = Object.entries(failures)[0] ?? [];
      const reason = (first as { name?: unknown } | undefined)?.name;
      if (pos === undefined || reason === "QuotaExceededError" || reason === "AbortError") throw error;
      throw new RestoreWriteError(list, Number(pos), String(reason ?? "Error"), error);
    }
  };
  const ceilings = idCeilings(tables);
  await db.transaction("rw", [db.sections, db.articles, db.movements, db.inventuren, db.meta], async () => {
    await Promise.all([db.sections.clear(), db.articles.clear(), db.movements.clear(), db.inventuren.clear(), markRestored(db.meta)]);
    // First, so that a record without id, numbered in file order, never takes an id a later record carries.
    await Promise.all([
      numberAbove(db.sections, ceilings.sections),
      numberAbove(db.articles, ceilings.articles),
      numberAbove(db.movements, ceilings.movements),
      numberAbove(db.inventuren, ceilings.inventuren),
    ]);
    await addList(db.sections, "sections");
    await addList(db.articles, "articles");
    await addList(db.movements, "movements");
    await addList(db.inventuren, "inventuren");
  });
}
