// Small fixtures for tests of code that reads, writes or prints store records.

import type Dexie from "dexie";
import type { Article, ArticleInput } from "./records";

/** A complete article input with harmless defaults; override what a test is about. */
export function articleInput(overrides: Partial<ArticleInput> = {}): ArticleInput {
  return {
    artikelnummer: "T-1",
    name: "Testartikel",
    sectionId: 1,
    menge: 0,
    einheit: "Stück",
    mindestbestand: null,
    lagerort: "",
    ekPreis: null,
    vkPreis: null,
    lieferant: "",
    gewicht: null,
    masse: "",
    bild: null,
    notiz: "",
    ...overrides,
  };
}

/** A whole stored article, for code that takes records without a database. */
export function articleRecord(overrides: Partial<Article> = {}): Article {
  const { id = 1, createdAt = new Date(2026, 0, 1), updatedAt = createdAt, ...rest } = overrides;
  return { ...articleInput(rest), id, createdAt, updatedAt };
}

/**
 * Makes every later write of `db` fail as on a full disk (QuotaExceededError),
 * while reads go on. Reopens the database, since Dexie builds its middleware on open.
 */
export async function failWritesWithQuota(db: Dexie): Promise<void> {
  db.close();
  db.use({
    stack: "dbcore",
    name: "full-disk",
    create: (down) => ({
      ...down,
      table: (name) => ({
        ...down.table(name),
        mutate: () => Promise.reject(new DOMException("The quota has been exceeded.", "QuotaExceededError")),
      }),
    }),
  });
  await db.open();
}

/**
 * Makes every later read of `db` fail with `error` (as a photo the engine can
 * no longer find, or a broken profile), while writes go on. Reopens the database.
 */
export async function failReads(db: Dexie, error: () => Error): Promise<void> {
  db.close();
  db.use({
    stack: "dbcore",
    name: "unreadable",
    create: (down) => ({
      ...down,
      table: (name) => {
        const fail = () => Promise.reject(error());
        return { ...down.table(name), get: fail, getMany: fail, query: fail, openCursor: fail, count: fail };
      },
    }),
  });
  await db.open();
}

/** Seeded whole numbers in [0, n) (mulberry32): a test's run of records and writes is the same every time. */
export function seededInts(seed: number): (n: number) => number {
  return (n) => {
    seed = (seed + 0x6d2b79f5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) % n;
  };
}
