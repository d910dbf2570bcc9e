// What the journal shows of the movements it read, and the texts of its
// cancellation dialog and footer.

import { formatNumber } from "@/shared/format";
import type { Movement, MovementType } from "@/store";

export type TypeFilter = "alle" | MovementType;

/** The movements of the given kind ("alle": every kind) whose label or note holds the search text. */
export function filterJournal(movements: readonly Movement[], typ: TypeFilter, search: string): Movement[] {
  const q = search.trim().toLowerCase();
  return movements.filter(
    (m) =>
      (typ === "alle" || m.typ === typ) &&
      (q === "" || m.label.toLowerCase().includes(q) || m.notiz.toLowerCase().includes(q)),
  );
}

/** The four lines of the confirm dialog before a cancellation. */
export function cancelQuestion(m: Pick<Movement, "label" | "delta" | "einheit">): string {
  const change = `${m.delta > 0 ? "+" : ""}${formatNumber(m.delta)} ${m.einheit}`;
  return `Buchung stornieren?\n${m.label}: ${change}\n\nEs wird eine Gegenbuchung (Korrektur) erstellt.`;
}

export const ARTICLE_GONE = "Der Artikel existiert nicht mehr – Storno nicht möglich.";

export function footerLine(shown: number): string {
  return `${shown} Bewegung(en) · es werden die letzten 300 angezeigt`;
}
