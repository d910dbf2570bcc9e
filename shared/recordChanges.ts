// Which records differ between two snapshots of a table (ascending id, records
// never changed once handed out), for pages that keep values per record and
// update them for the records a write changed.

/** A snapshot as the store's lists hand it out (see `RecordList`). */
export interface ListSource<T extends { id: number }> {
  readonly all: readonly T[];
  /** Set when this snapshot follows `from` directly and differs from it only in `ids`. */
  readonly changed: { from: ListSource<T>; ids: readonly number[] } | null;
  get(id: number): T | undefined;
}

/**
 * The ids whose records differ between `before` and `after`: those `after`
 * names when it follows `before` directly, else found by comparing the
 * records' objects (unchanged records keep theirs, also across a whole read);
 * null once more than `limit` differ, when counting anew costs less.
 */
export function changedIds<T extends { id: number }>(
  before: ListSource<T>,
  after: ListSource<T>,
  limit: number,
): readonly number[] | null {
  if (after.changed && after.changed.from === before) return after.changed.ids.length > limit ? null : after.changed.ids;
  const a = before.all;
  const b = after.all;
  const ids: number[] = [];
  let i = 0;
  let j = 0;
  while (i < a.length || j < b.length) {
    if (i < a.length && j < b.length && a[i].id === b[j].id) {
      if (a[i] !== b[j]) ids.push(b[j].id);
      i++;
      j++;
    } else if (j >= b.length || (i < a.length && a[i].id < b[j].id)) ids.push(a[i++].id);
    else ids.push(b[j++].id);
    if (ids.length > limit) return null;
  }
  return ids;
}
