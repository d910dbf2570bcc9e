// The backup file: the four data tables as one JSON document, and the restore
// that checks and converts every record before the database is replaced.

import { fileTextInMessage, FULL_DISK_TEXT, isFullDisk, writeFailureText } from "@/shared/errorText";
import { blobToDataUrl, dataUrlToBlob } from "@/shared/photos";
import { InexactNumber, parseExactJson } from "./exactJson";
import {
  dataTables,
  isStorableQuantity,
  MAX_RESTORED_ID,
  MOVEMENT_TYPE_LABELS,
  replaceDataTables,
  RestoreWriteError,
  type Article,
  type Movement,
  type RestoredTables,
  type Section,
  type StocktakePosition,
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

// ISO 8601 as the program writes it, or shorter: a date, optionally a time to
// minutes, seconds or milliseconds and a zone ("Z" or ±hh:mm).
const ISO_TIME = /^([+-]\d{6}|\d{4})-(\d\d)-(\d\d)(?:T(\d\d):(\d\d)(?::(\d\d)(?:\.(\d{3}))?)?(Z|[+-]\d\d:\d\d)?)?$/;

const MONTH_DAYS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
const isLeapYear = (y: number) => (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0;
const daysInMonth = (year: number, month: number) => (month === 2 && isLeapYear(year) ? 29 : MONTH_DAYS[month - 1]);

/**
 * A time stamp read from its ISO text, or why not: "unreadable", "no such
 * day" for a day or month the reading would change (30 February), "no such
 * time" for an hour, minute or second it would (24:00, a leap second). Read by
 * these rules, not the engine's, whose lenient parsers differ and roll such
 * dates over.
 */
export function readIsoTime(value: unknown): Date | "unreadable" | "no such day" | "no such time" {
  const m = typeof value === "string" ? ISO_TIME.exec(value) : null;
  if (m === null || m[1] === "-000000") return "unreadable";
  const [y, mo, d, h = 0, mi = 0, s = 0, ms = 0] = m.slice(1, 8).map((part) => Number(part ?? 0));
  if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo)) return "no such day";
  if (h > 23 || mi > 59 || s > 59) return "no such time";
  const zone = m[8];
  const [zh, zm] = zone === undefined || zone === "Z" ? [0, 0] : [Number(zone.slice(1, 3)), Number(zone.slice(4))];
  if (zh > 23 || zm > 59) return "unreadable";
  const offset = (zone?.[0] === "-" ? -1 : 1) * (zh * 60 + zm);
  const t = new Date(0);
  // A date alone is UTC, a time without zone local time (as ECMAScript reads them); setters keep years below 100.
  if (m[4] !== undefined && zone === undefined) {
    t.setFullYear(y, mo - 1, d);
    t.setHours(h, mi, s, ms);
  } else {
    t.setUTCFullYear(y, mo - 1, d);
    t.setUTCHours(h, mi, s, ms);
    t.setTime(t.getTime() - offset * 60_000);
  }
  return Number.isNaN(t.getTime()) ? "unreadable" : t;
}

// What each stored field must hold. "text": a text; missing or null is "".
// "id": a whole number from 1 to MAX_RESTORED_ID; missing or null: the
// database gives the record a new one. "ref": a whole number of at most that
// size (it may name a record that is gone, as after a deletion). "typ": a
// movement kind.
type FieldKind = "id" | "ref" | "text" | "time" | "number" | "optionalNumber" | "typ";

// The kinds that can read a field of this type.
type KindFor<V> = [V] extends [Date]
  ? "time"
  : [V] extends [number]
    ? "id" | "ref" | "number"
    : [V] extends [number | null]
      ? "optionalNumber"
      : [V] extends [string]
        ? "text" | "typ"
        : never;

/**
 * A restore's table of the fields of record type `T` (but those in `Skip`,
 * which it reads by hand): the compiler refuses a table that misses a field
 * of the record, names one the record does not have, or reads it as another kind.
 */
export type FieldTable<T, Skip extends keyof T = never> = { readonly [K in Exclude<keyof T, Skip>]-?: KindFor<T[K]> };

type Fields = Readonly<Record<string, FieldKind>>;

const SECTION_FIELDS: FieldTable<Section> = { id: "id", name: "text", farbe: "text", createdAt: "time" };
// The photo comes from `bildDataUrl`.
export const ARTICLE_FIELDS: FieldTable<Article, "bild"> = {
  id: "id", artikelnummer: "text", name: "text", sectionId: "ref", menge: "number", einheit: "text",
  mindestbestand: "optionalNumber", lagerort: "text", ekPreis: "optionalNumber", vkPreis: "optionalNumber",
  lieferant: "text", gewicht: "optionalNumber", masse: "text", notiz: "text", createdAt: "time", updatedAt: "time",
};
const MOVEMENT_FIELDS: FieldTable<Movement> = {
  id: "id", articleId: "ref", label: "text", einheit: "text", delta: "number", neuerBestand: "number",
  typ: "typ", notiz: "text", von: "text", createdAt: "time",
};
// The positions are read one by one with their own table.
const STOCKTAKE_FIELDS: FieldTable<StocktakeRecord, "positionen"> = {
  id: "id", startedAt: "time", finishedAt: "time", differenzen: "number", wertdifferenz: "number",
};
const POSITION_FIELDS: FieldTable<StocktakePosition> = {
  artikelnummer: "text", name: "text", einheit: "text", soll: "number", ist: "number", diff: "number", wertdiff: "number",
};

const isObject = (v: unknown): v is Json =>
  typeof v === "object" && v !== null && !Array.isArray(v) && !(v instanceof InexactNumber);

// A number the file holds that no double equals is named as the file writes it, never as read.
const held = (value: unknown) => (value instanceof InexactNumber ? ` ${fileTextInMessage(value.text)}` : "");

// Checks one record and builds what the database stores: exactly the known
// fields, each checked, so no text of another kind, no unknown member and no
// id the key generator cannot count past reaches a table.
class RecordReader {
  constructor(
    readonly list: ListName,
    readonly index: number,
    readonly rec: Json,
  ) {}

  fail(problem: string): never {
    throw badRecord(this.list, this.index, problem);
  }
  value(kind: FieldKind, value: unknown, field: string): unknown {
    switch (kind) {
      case "id":
        if (value === undefined || value === null) return undefined;
        return Number.isInteger(value) && (value as number) >= 1 && (value as number) <= MAX_RESTORED_ID
          ? value
          : this.fail(`„${field}“${held(value)} ist keine gültige Nummer (ganze Zahl von 1 bis ${MAX_RESTORED_ID}).`);
      case "ref":
        if (!Number.isInteger(value) && !(value instanceof InexactNumber)) this.fail(`„${field}“ ist keine ganze Zahl.`);
        return Math.abs(value as number) <= MAX_RESTORED_ID
          ? value
          : this.fail(`„${field}“${held(value)} ist keine gültige Nummer (ganze Zahl bis ${MAX_RESTORED_ID}).`);
      case "text":
        if (value === undefined || value === null) return "";
        return typeof value === "string" ? value : this.fail(`„${field}“ ist kein Text.`);
      case "time": {
        const t = readIsoTime(value);
        if (t === "no such day") this.fail(`„${field}“ nennt einen Tag, den es nicht gibt (${String(value)}).`);
        if (t === "no such time") this.fail(`„${field}“ nennt eine Uhrzeit, die es nicht gibt (${String(value)}).`);
        return t === "unreadable" ? this.fail(`„${field}“ ist kein lesbarer Zeitpunkt.`) : t;
      }
      case "number":
        return isStorableQuantity(value) ? value + 0 : this.fail(`„${field}“${held(value)} ist keine gültige Zahl.`);
      case "optionalNumber":
        return value === null || value === undefined ? null : this.value("number", value, field);
      case "typ":
        return typeof value === "string" && Object.hasOwn(MOVEMENT_TYPE_LABELS, value)
          ? value
          : this.fail(`„${field}“ ist keine Bewegungsart.`);
    }
  }
  read(fields: Fields, from: Json = this.rec, prefix = ""): Json {
    const out: Json = {};
    for (const [field, kind] of Object.entries(fields)) out[field] = this.value(kind, from[field], prefix + field);
    return out;
  }
}

function readList(doc: Json, list: ListName): Json[] {
  const value = doc[list];
  if (value === undefined || value === null) return [];
  if (!Array.isArray(value)) throw new Error(`Die Sicherung enthält unter „${list}“ keine Liste.`);
  return value.map((rec, i) => {
    if (!isObject(rec)) throw badRecord(list, i, "kein Datensatz.");
    return rec;
  });
}

// Each record's id once per list: a second one would abort the database's write.
function checkUniqueIds(list: ListName, records: readonly Json[]): void {
  const seen = new Set<unknown>();
  records.forEach((r, i) => {
    if (r.id === undefined) return;
    if (seen.has(r.id)) throw badRecord(list, i, `„id“ ${String(r.id)} kommt in der Liste mehrfach vor.`);
    seen.add(r.id);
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

export const NOT_JSON = "Die Datei ist kein lesbares JSON und damit keine gültige Kistenbote-Sicherung.";

/**
 * Parses a backup text and checks every field the restore writes: ids,
 * references, texts, movement kinds, time stamps, stock, prices and counts.
 * Refuses the whole file with a message naming list, position and field;
 * converts time stamps and the older price, and keeps only the known fields.
 */
export function checkBackupText(text: string): CheckedBackup {
  let value: unknown;
  try {
    value = parseExactJson(text.startsWith("\uFEFF") ? text.slice(1) : text);
  } catch {
    // The parser's own words (and a stack overflow on deep nesting) are the engine's.
    throw new Error(NOT_JSON);
  }
  if (!isObject(value) || value.app !== BACKUP_APP) throw new Error(NOT_A_BACKUP);
  const [sections, articles, movements, inventuren] = LISTS.map((l) => readList(value, l));

  const checked: CheckedBackup = {
    sections: sections.map((rec, i) => new RecordReader("sections", i, rec).read(SECTION_FIELDS)),
    articles: articles.map((rec, i) => {
      const r = new RecordReader("articles", i, rec);
      const { bildDataUrl, preis, bild } = rec;
      const older = rec.ekPreis == null && preis != null;
      const url = typeof bildDataUrl === "string" && bildDataUrl !== "" ? bildDataUrl : null;
      // Only a data URL is a photo; any other address would make the restore fetch from elsewhere.
      if (url !== null && !/^data:/i.test(url)) r.fail("„bildDataUrl“ ist keine Daten-URL.");
      const fields = r.read(ARTICLE_FIELDS, older ? { ...rec, ekPreis: null } : rec);
      if (older) fields.ekPreis = r.value("optionalNumber", preis, "preis");
      // A JSON file cannot carry image data itself; only the data URL gives a photo.
      fields.bild = bild instanceof Blob ? bild : null;
      return { bildDataUrl: url, fields };
    }),
    movements: movements.map((rec, i) => new RecordReader("movements", i, rec).read(MOVEMENT_FIELDS)),
    inventuren: inventuren.map((rec, i) => {
      const r = new RecordReader("inventuren", i, rec);
      const positionen = rec.positionen ?? [];
      if (!Array.isArray(positionen)) r.fail("„positionen“ ist keine Liste.");
      return {
        ...r.read(STOCKTAKE_FIELDS),
        positionen: (positionen as unknown[]).map((p, k) =>
          isObject(p) ? r.read(POSITION_FIELDS, p, `positionen[${k + 1}].`) : r.fail(`„positionen[${k + 1}]“ ist kein Datensatz.`),
        ),
      };
    }),
  };
  checkUniqueIds("sections", checked.sections);
  checkUniqueIds("articles", checked.articles.map((a) => a.fields));
  checkUniqueIds("movements", checked.movements);
  checkUniqueIds("inventuren", checked.inventuren);
  return checked;
}

// A photo the web view cannot read back says so in German, naming its article.
async function photoFromDataUrl(url: string, index: number): Promise<Blob> {
  try {
    return await dataUrlToBlob(url);
  } catch {
    throw badRecord("articles", index, "„bildDataUrl“ ist kein lesbares Foto.");
  }
}

/**
 * Replaces sections, articles, movements and stocktakes by the backup's
 * records, keeping their ids. Everything is checked and every photo converted
 * before the database is touched; the replacement is one transaction. Every
 * refusal is a German message; a full disk is named as such.
 */
export async function restoreBackupJson(text: string): Promise<void> {
  const checked = checkBackupText(text);
  const articles = await Promise.all(
    checked.articles.map(async ({ fields, bildDataUrl }, i) => ({
      ...fields,
      bild: bildDataUrl !== null ? await photoFromDataUrl(bildDataUrl, i) : fields.bild,
    })),
  );
  const tables: RestoredTables = {
    sections: checked.sections as Partial<Section>[],
    articles: articles as Partial<Article>[],
    movements: checked.movements as Partial<Movement>[],
    inventuren: checked.inventuren as Partial<StocktakeRecord>[],
  };
  try {
    await replaceDataTables(tables);
  } catch (error) {
    if (isFullDisk(error)) throw new Error(FULL_DISK_TEXT);
    if (error instanceof RestoreWriteError) {
      throw badRecord(error.list, error.position, `die Datenbank hat den Eintrag nicht angenommen (${error.reason}).`);
    }
    throw new Error(`Die Sicherung wurde nicht wiederhergestellt; die Daten sind unverändert. ${writeFailureText(error)}`);
  }
}
