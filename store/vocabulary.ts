// Shared vocabulary of the store: movement kinds, units, section palette and
// the display name of an article.

export type MovementType = "zugang" | "entnahme" | "inventur" | "neu" | "korrektur" | "import";

/** Labels in the order the journal's type filter offers them. */
export const MOVEMENT_TYPE_LABELS: Readonly<Record<MovementType, string>> = {
  zugang: "Zugang",
  entnahme: "Entnahme",
  inventur: "Inventur",
  neu: "Neu angelegt",
  korrektur: "Korrektur",
  import: "Import",
};

export const UNITS = ["Stück", "m", "m²", "kg", "Liter", "Platte", "Stange", "Rolle", "Paket", "Paar"] as const;

export const DEFAULT_UNIT = "Stück";

export const SECTION_COLOURS = [
  "#fbbf24",
  "#38bdf8",
  "#a78bfa",
  "#34d399",
  "#f87171",
  "#f472b6",
  "#fb923c",
  "#94a3b8",
] as const;

/** "R-1001 · PVC-U Rohr DN 50" (middle dot U+00B7 between blanks). */
export function ArticleDisplayName(article: { artikelnummer: string; name: string }): string {
  return `${article.artikelnummer} \u00b7 ${article.name}`;
}
