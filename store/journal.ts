// The movement journal: its newest-first window and the cancellation of a
// booking by a counter-booking.

import { formatDateTime } from "@/shared/format";
import { bookMovement } from "./booking";
import { movementsNewestFirst } from "./queries";
import type { Movement } from "./records";

/** How many of the newest movements the journal lists. */
export const JOURNAL_LIMIT = 300;

/** The newest movements, through the ordered, limited read of the time index. */
export function journalMovements(limit: number = JOURNAL_LIMIT): Promise<Movement[]> {
  return movementsNewestFirst(limit);
}

/** A kind and change that a counter-booking can undo: never "neu", never a zero change. */
export function isCancellable(m: Pick<Movement, "typ" | "delta">): boolean {
  return m.typ !== "neu" && m.delta !== 0;
}

export function cancellationNote(m: Pick<Movement, "createdAt">): string {
  return `Storno der Buchung vom ${formatDateTime(m.createdAt)}`;
}

/**
 * Books the counter-movement ("korrektur", the negated change) and returns
 * the new stock. The stock stays at 0 or above, so a receipt partly used up
 * meanwhile is undone only down to 0. The cancelled movement stays unchanged.
 */
export function bookCancellation(m: Pick<Movement, "articleId" | "delta" | "createdAt">): Promise<number> {
  return bookMovement(m.articleId, -m.delta, "korrektur", cancellationNote(m));
}
