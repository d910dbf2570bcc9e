// The movement journal as a CSV file, newest first.

import { formatDateTime } from "@/shared/format";
import { MOVEMENT_TYPE_LABELS, movementsNewestFirst, type Movement } from "@/store";
import { csvDocument, csvNumber } from "./csv";

export const MOVEMENTS_CSV_HEADER = "Datum;Artikel;Typ;Menge;Einheit;Neuer Bestand;Wer;Notiz";

/** The journal file of these movements, in the given (newest first) order. */
export function buildMovementsCsv(movements: readonly Movement[]): string {
  const rows = movements.map((m) => [
    formatDateTime(m.createdAt),
    m.label,
    MOVEMENT_TYPE_LABELS[m.typ] ?? String(m.typ),
    csvNumber(m.delta),
    m.einheit,
    csvNumber(m.neuerBestand),
    m.von ?? "",
    m.notiz,
  ]);
  return csvDocument(MOVEMENTS_CSV_HEADER, rows);
}

/** Every movement in the database, newest first (equal times: higher id first). */
export async function exportMovementsCsv(): Promise<string> {
  return buildMovementsCsv(await movementsNewestFirst());
}
