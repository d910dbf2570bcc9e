// Which rows of a long list are put into the document. Long lists
// render only the rows near the viewport plus spacers of the same height, so a
// keystroke over 10,000 articles touches a few dozen rows, not all of them.
// Every listed article stays reachable by scrolling; short lists render whole.

/** Lists up to this length are rendered whole. */
export const WINDOW_FROM = 200;
/** Rows rendered beyond each edge of the viewport. */
export const OVERSCAN = 12;

export interface RowRange {
  first: number;
  /** Exclusive. */
  last: number;
}

/**
 * `offset`: how far the viewport's top lies below the first row (negative while
 * the list starts further down); `viewport`: its height; `rowHeight`: one row.
 */
export function rowWindow(count: number, offset: number, viewport: number, rowHeight: number): RowRange {
  if (count <= WINDOW_FROM || !(rowHeight > 0)) return { first: 0, last: count };
  const top = Math.floor(Math.max(0, offset) / rowHeight) - OVERSCAN;
  const bottom = Math.ceil(Math.max(0, offset + viewport) / rowHeight) + OVERSCAN;
  const first = Math.min(Math.max(0, top), count);
  const last = Math.min(count, Math.max(first, bottom));
  return { first, last };
}
