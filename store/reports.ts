// Reads behind the assistant's stock report: the withdrawals of the whole
// journal and the count of recent movements, each through an index so the
// report never loads movements it does not look at.

import { getDb } from "./db";
import type { Movement } from "./records";

/** Every movement of kind "entnahme", ascending id. */
export function withdrawalsInKeyOrder(): Promise<Movement[]> {
  return getDb().movements.where("typ").equals("entnahme").toArray();
}

/** Number of movements booked at or after `moment` (later times included). */
export function countMovementsSince(moment: Date): Promise<number> {
  return getDb().movements.where("createdAt").aboveOrEqual(moment).count();
}
