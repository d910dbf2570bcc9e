// Ordering of the detail view's movement list.

import type { Movement } from "@/store";

/** An article's newest movements first; equal times keep the given (ascending id) order. */
export function newestMovements(movements: readonly Movement[], limit = 10): Movement[] {
  return [...movements].sort((a, b) => b.createdAt.getTime() - a.createdAt.getTime()).slice(0, limit);
}
