// Whether two reads of an article record hold the same content, so the list can
// keep a row (and its photo's object URL) when a query re-runs for another write.
// One comparison per field of the record type: a field added to `Article`
// does not compile until it is given one here.

import type { Article } from "@/store";

type FieldComparisons = { [K in keyof Article]-?: (a: Article[K], b: Article[K]) => boolean };

const time = (a: Date, b: Date) => (a instanceof Date && b instanceof Date ? a.getTime() === b.getTime() : a === b);

// Each read hands out a new Blob; every write of a photo also moves updatedAt.
const photo = (a: Blob | null, b: Blob | null) => (a == null || b == null ? a == b : a.size === b.size && a.type === b.type);

const COMPARISONS: FieldComparisons = {
  id: Object.is,
  artikelnummer: Object.is,
  name: Object.is,
  sectionId: Object.is,
  menge: Object.is,
  einheit: Object.is,
  mindestbestand: Object.is,
  lagerort: Object.is,
  ekPreis: Object.is,
  vkPreis: Object.is,
  lieferant: Object.is,
  gewicht: Object.is,
  masse: Object.is,
  bild: photo,
  notiz: Object.is,
  createdAt: time,
  updatedAt: time,
};

const FIELDS = Object.keys(COMPARISONS) as (keyof Article)[];

export function sameArticle(a: Article, b: Article): boolean {
  if (a === b) return true;
  return FIELDS.every((k) => (COMPARISONS[k] as (x: unknown, y: unknown) => boolean)(a[k], b[k]));
}
