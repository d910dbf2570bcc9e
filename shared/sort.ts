// German ordering of texts for lists the user sorts: article numbers compare
// digit runs as numbers ("R-9" before "R-10"), names compare digits as characters.

const numericCollator = new Intl.Collator("de", { numeric: true });
const plainCollator = new Intl.Collator("de");

/** German collation with numeric comparison of digit runs. */
export function compareGermanNumeric(a: string, b: string): number {
  return numericCollator.compare(a, b);
}

/** German collation, digits compared as characters. */
export function compareGerman(a: string, b: string): number {
  return plainCollator.compare(a, b);
}

/**
 * Binary search in a list ordered so that `isBefore(i)` holds for a prefix of
 * its indices: the length of that prefix, i.e. where the sought place is.
 */
export function partitionPoint(n: number, isBefore: (i: number) => boolean): number {
  let lo = 0;
  let hi = n;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (isBefore(mid)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}
