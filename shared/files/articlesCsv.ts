// The article list as a CSV file: its export, and the import that finds its
// columns by their header names (the export's thirteen columns, the short
// nine-column layout, or a spreadsheet of the user's own).

import { fileTextInMessage } from "@/shared/errorText";
import { parseDecimal } from "@/shared/format";
import {
  allArticles,
  allSections,
  DEFAULT_UNIT,
  importArticles,
  type Article,
  type CsvImportResult,
  type ImportedArticle,
  type Section,
} from "@/store";
import { csvDocument, csvNumber, readCsvLines } from "./csv";

export type { CsvImportResult } from "@/store";

export const ARTICLES_CSV_HEADER =
  "Artikelnummer;Name;Sektion;Menge;Einheit;Mindestbestand;Lagerort;EK-Preis;VK-Preis;Lieferant;Gewicht (kg);Maße;Notiz";

export const NO_DATA_ROWS = "Die CSV enthält keine Datenzeilen.";
export const NO_NAME_COLUMN = 'Spalte "Name" fehlt in der CSV.';
export const DEFAULT_SECTION = "Allgemein";

/** The article list of these records, articles in the given (ascending id) order. */
export function buildArticlesCsv(sections: readonly Section[], articles: readonly Article[]): string {
  const sectionNames = new Map(sections.map((s) => [s.id, s.name]));
  const rows = articles.map((a) => [
    a.artikelnummer,
    a.name,
    sectionNames.get(a.sectionId) ?? "",
    csvNumber(a.menge),
    a.einheit,
    csvNumber(a.mindestbestand),
    a.lagerort,
    csvNumber(a.ekPreis),
    csvNumber(a.vkPreis),
    a.lieferant,
    csvNumber(a.gewicht),
    a.masse,
    a.notiz,
  ]);
  return csvDocument(ARTICLES_CSV_HEADER, rows);
}

export async function exportArticlesCsv(): Promise<string> {
  const [sections, articles] = await Promise.all([allSections(), allArticles()]);
  return buildArticlesCsv(sections, articles);
}

type Target =
  | "artikelnummer"
  | "name"
  | "sektion"
  | "menge"
  | "einheit"
  | "mindestbestand"
  | "lagerort"
  | "ekPreis"
  | "vkPreis"
  | "preis"
  | "lieferant"
  | "gewicht"
  | "masse"
  | "notiz";

/** Column position of each target in a header; -1 where no header field names it. */
export type ArticleColumns = Record<Target, number>;

/** Finds the columns in the lower-cased header fields: the first field (from the left) holding the text. */
export function findArticleColumns(header: readonly string[]): ArticleColumns {
  const first = (...texts: string[]) => header.findIndex((h) => texts.some((t) => h.includes(t)));
  const sektion = first("sektion");
  return {
    artikelnummer: first("artikelnummer"),
    name: first("name"),
    sektion,
    menge: first("menge"),
    einheit: first("einheit"),
    mindestbestand: first("mindest"),
    lagerort: first("lagerort"),
    // "Sektion" holds "ek" too; it never counts as the purchase price.
    ekPreis: header.findIndex((h, i) => i !== sektion && h.includes("ek")),
    vkPreis: first("vk"),
    preis: first("preis"),
    lieferant: first("lieferant"),
    gewicht: first("gewicht"),
    masse: first("maße", "masse"),
    notiz: first("notiz"),
  };
}

/**
 * The rows of an article CSV that name an article, in file order, with the
 * values the import stores (an empty article number is numbered by the
 * import), each with its line and the headers of its number columns. Raises
 * the two refusals: no data rows, no name column.
 */
export function readArticleRows(text: string): ImportedArticle[] {
  const records = readCsvLines(text);
  if (records.length < 2) throw new Error(NO_DATA_ROWS);
  const header = records[0].fields;
  const columns = findArticleColumns(header.map((h) => h.toLowerCase()));
  if (columns.name < 0) throw new Error(NO_NAME_COLUMN);
  const heading = (t: Target) => fileTextInMessage(header[columns[t]] ?? t);
  const rows: ImportedArticle[] = [];
  for (const { line, fields } of records.slice(1)) {
    const value = (t: Target) => (columns[t] >= 0 ? (fields[columns[t]] ?? "") : "");
    const name = value("name");
    if (name === "") continue;
    const ekPreis = parseDecimal(value("ekPreis"));
    rows.push({
      artikelnummer: value("artikelnummer"),
      name,
      sektion: value("sektion") || DEFAULT_SECTION,
      menge: parseDecimal(value("menge")) ?? 0,
      einheit: value("einheit") || DEFAULT_UNIT,
      mindestbestand: parseDecimal(value("mindestbestand")),
      lagerort: value("lagerort"),
      ekPreis: ekPreis ?? parseDecimal(value("preis")),
      vkPreis: parseDecimal(value("vkPreis")),
      lieferant: value("lieferant"),
      gewicht: parseDecimal(value("gewicht")),
      masse: value("masse"),
      notiz: value("notiz"),
      zeile: line,
      spalten: {
        menge: heading("menge"),
        mindestbestand: heading("mindestbestand"),
        ekPreis: heading(ekPreis !== null ? "ekPreis" : "preis"),
        vkPreis: heading("vkPreis"),
        gewicht: heading("gewicht"),
      },
    });
  }
  return rows;
}

/**
 * Creates the articles of a CSV text (with their sections and "neu" movements)
 * and counts what it created and what it skipped for an existing number.
 * The whole file is stored in one transaction: all rows or, on an error, none.
 */
export async function importArticlesCsv(text: string): Promise<CsvImportResult> {
  return importArticles(readArticleRows(text));
}
