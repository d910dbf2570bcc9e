// Whether two reads of an article record hold the same content, so the list can
// keep a row (and its photo's object URL) when a query re-runs for another write.

import type { Article } from "@/store";

const SCALARS = [
  "id",
  "artikelnummer",
  "name",
  "sectionId",
  "menge",
  "einheit",
  "mindestbestand",
  "lagerort",
  "ekPreis",
  "vkPreis",
  "lieferant",
  "gewicht",
  "masse",
  "notiz",
] as const satisfies ReadonlyArray<keyof Article>;

const time = (d: Date | undefined) => (d instanceof Date ? d.getTime() : d);

export function sameArticle(a: Article, b: Article): boolean {
  if (a === b) return true;
  for (const k of SCALARS) if (!Object.is(a[k], b[k])) return false;
  if (time(a.updatedAt) !== time(b.updatedAt) || time(a.createdAt) !== time(b.createdAt)) return false;
  // Each read hands out a new Blob; every write of a photo also moves updatedAt.
  if (a.bild == null || b.bild == null) return a.bild == b.bild;
  return a.bild.size === b.bild.size && a.bild.type === b.bild.type;
}
