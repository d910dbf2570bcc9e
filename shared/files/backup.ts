// The backup file: the four data tables as one JSON document, and the restore
// that checks and converts every record before the database is replaced.

import { blobToDataUrl, dataUrlToBlob } from "@/shared/photos";
import {
  dataTables,
  isStorableQuantity,
  replaceDataTables,
  type Article,
  type Movement,
  type RestoredTables,
  type Section,
  type StocktakeRecord,
} from "@/store";

export const BACKUP_APP = "kistenwart";
export const BACKUP_VERSION = 2;
export const NOT_A_BACKUP = "Das ist keine gültige Kistenbote-Sicherung.";

type ArticleCopy = Omit<Article, "bild"> & { bildDataUrl: string | null };

export interface BackupContent {
  sections: readonly Section[];
  articles: readonly ArticleCopy[];
  movements: readonly Movement[];
  inventuren: readonly StocktakeRecord[];
}

/** The document text: two-blank indentation, time stamps as ISO text in UTC. */
export function buildBackupDocument(content: BackupContent, exportedAt: Date): string {
  const doc = {
    app: BACKUP_APP,
    version: BACKUP_VERSION,
    exportedAt: exportedAt.toISOString(),
    sections: content.sections,
    articles: content.articles,
    movements: content.movements,
    inventuren: content.inventuren,
  };
  return JSON.stringify(doc, null, 2);
}

export async function exportBackupJson(): Promise<string> {
  const tables = await dataTables();
  const articles = await Promise.all(
    tables.articles.map(async ({ bild, ...fields }) => ({
      ...fields,
      bildDataUrl: bild ? await blobToDataUrl(bild) : null,
    })),
  );
  return buildBackupDocument({ ...tables, articles }, new Date());
}

type Json = Record<string, unknown>;
type ListName = "sections" | "articles" | "movements" | "inventuren";
const LISTS: readonly ListName[] = ["sections", "articles", "movements", "inventuren"];

/** A refused record: names the list and the record's position (from 1). */
function badRecord(list: ListName, index: number, problem: string): Error {
  return new Error(`Die Sicherung enthält einen ungültigen Eintrag: Liste „${list}“, Position ${index + 1}: ${problem}`);
}

function readTime(value: unknown): Date | null {
  if (typeof value !== "string") return null;
  const t = new Date(value);
  return Number.isNaN(t.getTime()) ? null : t;
}

// Checks one record and converts what the database stores differently.
class RecordReader {
  constructor(
    readonly list: ListName,
    readonly index: number,
    readonly rec: Json,
  ) {}

  fail(problem: string): never {
    throw badRecord(this.list, this.index, problem);
  }
  time(value: unknown, field: string): Date {
    return readTime(value) ?? this.fail(`„${field}“ ist kein lesbarer Zeitpunkt.`);
  }
  number(value: unknown, field: string): number {
    return isStorableQuantity(value) ? value : this.fail(`„${field}“ ist keine gültige Zahl.`);
  }
  optionalNumber(value: unknown, field: string): number | null {
    return value === null || value === undefined ? null : this.number(value, field);
  }
}

function readList(doc: Json, list: ListName): Json[] {
  const value = doc[list];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw new Error(`Die Sicherung enthält unter „${list}“ keine Liste.`);
  return value.map((rec, i) => {
    if (typeof rec !== "object" || rec === null || Array.isArray(rec)) throw badRecord(list, i, "kein Datensatz.");
    return rec as Json;
  });
}

/** An article whose photo still has to be made from its data URL. */
type PendingArticle = { fields: Json; bildDataUrl: string | null };

export interface CheckedBackup {
  sections: Json[];
  articles: PendingArticle[];
  movements: Json[];
  inventuren: Json[];
}

/**
 * Parses a backup text and checks every record the pages rely on: readable
 * time stamps, finite stock, prices and counts. Refuses the whole file with a
 * message naming list and position; converts time stamps and the older price.
 */
export function checkBackupText(text: string): CheckedBackup {
  const value: unknown = JSON.parse(text);
  if (typeof value !== "object" || value === null || (value as Json).app !== BACKUP_APP) throw new Error(NOT_A_BACKUP);
  const doc = value as Json;
  const [sections, articles, movements, inventuren] = LISTS.map((l) => readList(doc, l));

  return {
    sections: sections.map((rec, i) => {
      const r = new RecordReader("sections", i, rec);
      return { ...rec, createdAt: r.time(rec.createdAt, "createdAt") };
    }),
    articles: articles.map((rec, i) => {
      const r = new RecordReader("articles", i, rec);
      const { bildDataUrl, preis, bild, ...fields } = rec;
      const ekPreis = fields.ekPreis ?? preis ?? null;
      const url = typeof bildDataUrl === "string" && bildDataUrl !== "" ? bildDataUrl : null;
      // Only a data URL is a photo; any other address would make the restore fetch from elsewhere.
      if (url !== null && !/^data:/i.test(url)) r.fail("„bildDataUrl“ ist keine Daten-URL.");
      return {
        bildDataUrl: url,
        fields: {
          ...fields,
          menge: r.number(fields.menge, "menge"),
          mindestbestand: r.optionalNumber(fields.mindestbestand, "mindestbestand"),
          ekPreis: r.optionalNumber(ekPreis, fields.ekPreis == null && preis != null ? "preis" : "ekPreis"),
          vkPreis: r.optionalNumber(fields.vkPreis, "vkPreis"),
          gewicht: r.optionalNumber(fields.gewicht, "gewicht"),
          lieferant: fields.lieferant ?? "",
          masse: fields.masse ?? "",
          // A JSON file cannot carry image data itself; only the data URL gives a photo.
          bild: bild instanceof Blob ? bild : null,
          createdAt: r.time(fields.createdAt, "createdAt"),
          updatedAt: r.time(fields.updatedAt, "updatedAt"),
        },
      };
    }),
    movements: movements.map((rec, i) => {
      const r = new RecordReader("movements", i, rec);
      return {
        ...rec,
        delta: r.number(rec.delta, "delta"),
        neuerBestand: r.number(rec.neuerBestand, "neuerBestand"),
        von: rec.von ?? "",
        createdAt: r.time(rec.createdAt, "createdAt"),
      };
    }),
    inventuren: inventuren.map((rec, i) => {
      const r = new RecordReader("inventuren", i, rec);
      const positionen = rec.positionen ?? [];
      if (!Array.isArray(positionen)) r.fail("„positionen“ ist keine Liste.");
      (positionen as unknown[]).forEach((p, k) => {
        const pos = (typeof p === "object" && p !== null ? p : {}) as Json;
        for (const f of ["soll", "ist", "diff", "wertdiff"]) r.number(pos[f], `positionen[${k + 1}].${f}`);
      });
      return {
        ...rec,
        positionen,
        differenzen: r.number(rec.differenzen, "differenzen"),
        wertdifferenz: r.number(rec.wertdifferenz, "wertdifferenz"),
        startedAt: r.time(rec.startedAt, "startedAt"),
        finishedAt: r.time(rec.finishedAt, "finishedAt"),
      };
    }),
  };
}

/**
 * Replaces sections, articles, movements and stocktakes by the backup's
 * records, keeping their ids. Everything is checked and every photo converted
 * before the database is touched; the replacement is one transaction.
 */
export async function restoreBackupJson(text: string): Promise<void> {
  const checked = checkBackupText(text);
  const articles = await Promise.all(
    checked.articles.map(async ({ fields, bildDataUrl }) => ({
      ...fields,
      bild: bildDataUrl !== null ? await dataUrlToBlob(bildDataUrl) : fields.bild,
    })),
  );
  const tables: RestoredTables = {
    sections: checked.sections as Partial<Section>[],
    articles: articles as Partial<Article>[],
    movements: checked.movements as Partial<Movement>[],
    inventuren: checked.inventuren as Partial<StocktakeRecord>[],
  };
  await replaceDataTables(tables);
}
