// The article form's fields as typed text, the record built from them, the
// automatic article number and the duplicate-number rule. Kept free of React
// and of the database so the save rules can be checked directly.

import type { Article, ArticleMasterData } from "@/store";
import { parseDecimal } from "@/shared/format";

export interface ArticleFormFields {
  artikelnummer: string;
  /** Selected section id as the select's value; "" when none. */
  sectionId: string;
  name: string;
  anfangsbestand: string;
  einheit: string;
  mindestbestand: string;
  ekPreis: string;
  vkPreis: string;
  lieferant: string;
  gewicht: string;
  masse: string;
  lagerort: string;
  notiz: string;
}

// A stored number goes into its field as plain decimal text with a point.
const numberText = (n: number | null | undefined) => (n == null ? "" : String(n));

export function initialFields(
  artikel: Article | undefined,
  sections: ReadonlyArray<{ id: number }>,
): ArticleFormFields {
  if (!artikel) {
    return {
      artikelnummer: "",
      sectionId: sections.length > 0 ? String(sections[0].id) : "",
      name: "",
      anfangsbestand: "0",
      einheit: "Stück",
      mindestbestand: "",
      ekPreis: "",
      vkPreis: "",
      lieferant: "",
      gewicht: "",
      masse: "",
      lagerort: "",
      notiz: "",
    };
  }
  return {
    artikelnummer: artikel.artikelnummer ?? "",
    sectionId: String(artikel.sectionId),
    name: artikel.name ?? "",
    anfangsbestand: "",
    einheit: artikel.einheit ?? "",
    mindestbestand: numberText(artikel.mindestbestand),
    ekPreis: numberText(artikel.ekPreis),
    vkPreis: numberText(artikel.vkPreis),
    lieferant: artikel.lieferant ?? "",
    gewicht: numberText(artikel.gewicht),
    masse: artikel.masse ?? "",
    lagerort: artikel.lagerort ?? "",
    notiz: artikel.notiz ?? "",
  };
}

/** "ART-" and the last six digits of the time in milliseconds. */
export function autoNumber(nowMs: number): string {
  return `ART-${String(Math.trunc(nowMs)).slice(-6)}`;
}

export type FieldsCheck = { ok: true } | { ok: false; fehler: string };

export function checkFields(fields: ArticleFormFields): FieldsCheck {
  if (fields.name.trim() === "") return { ok: false, fehler: "Bitte einen Namen eingeben." };
  if (fields.sectionId === "") {
    return { ok: false, fehler: "Bitte zuerst eine Sektion anlegen (Button \u201eNeu\")." };
  }
  return { ok: true };
}

/** The number to save: the field trimmed, or a fresh automatic number when empty. */
export function numberToSave(fields: ArticleFormFields, nowMs: number): string {
  return fields.artikelnummer.trim() || autoNumber(nowMs);
}

export function buildRecord(fields: ArticleFormFields, artikelnummer: string, bild: Blob | null): ArticleMasterData {
  return {
    artikelnummer,
    name: fields.name.trim(),
    sectionId: Number(fields.sectionId),
    einheit: fields.einheit,
    mindestbestand: parseDecimal(fields.mindestbestand),
    lagerort: fields.lagerort.trim(),
    ekPreis: parseDecimal(fields.ekPreis),
    vkPreis: parseDecimal(fields.vkPreis),
    lieferant: fields.lieferant.trim(),
    gewicht: parseDecimal(fields.gewicht),
    masse: fields.masse.trim(),
    bild,
    notiz: fields.notiz.trim(),
  };
}

/** Start stock of a new article as typed: not rounded, negative allowed, 0 when unreadable. */
export function startStock(fields: ArticleFormFields): number {
  return parseDecimal(fields.anfangsbestand) ?? 0;
}

/** True when another article (not `editId`) carries the number, ignoring case. */
export function isNumberTaken(
  articles: ReadonlyArray<Pick<Article, "id" | "artikelnummer">>,
  artikelnummer: string,
  editId?: number,
): boolean {
  const wanted = artikelnummer.toLowerCase();
  return articles.some((a) => a.id !== editId && a.artikelnummer.toLowerCase() === wanted);
}

export function numberTakenText(artikelnummer: string): string {
  return `Die Artikelnummer ${artikelnummer} ist bereits vergeben.`;
}

export function photoErrorText(error: unknown): string {
  return `Foto konnte nicht verarbeitet werden: ${error instanceof Error ? error.message : String(error)}`;
}
