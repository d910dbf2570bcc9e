// Reads behind the assistant's stock report.

import { getDb } from "./db";
import type { Movement } from "./records";

/** Movements booked at or after `moment` (later times included), ascending time, through the time index. */
export function movementsSince(moment: Date): Promise<Movement[]> {
  return getDb().movements.where("createdAt").aboveOrEqual(moment).toArray();
}
