// The local database "kistenwart": schema versions, the version-3 upgrade and
// the lazily created default instance every store operation uses.

import Dexie, { type DexieOptions, type EntityTable, type Transaction } from "dexie";
import type { Article, MetaEntry, Movement, Section, StocktakeRecord } from "./records";

export const DATABASE_NAME = "kistenwart";

// Dexie stores schema version n as native IndexedDB version 10 × n; profiles
// written so far carry 10, 20 or 30, so these versions and names must stay.
const V1_STORES = {
  sections: "++id, name",
  articles: "++id, artikelnummer, name, sectionId",
  movements: "++id, articleId, typ, createdAt",
  inventuren: "++id, finishedAt",
};

// Version 3 replaced the single price `preis` by purchase and selling price and
// added supplier, weight, dimensions and photo; movements got `von`.
async function upgradeToV3(tx: Transaction): Promise<void> {
  await tx
    .table("articles")
    .toCollection()
    .modify((a: Record<string, unknown>) => {
      a.ekPreis = a.preis ?? null;
      a.vkPreis = null;
      a.lieferant = "";
      a.gewicht = null;
      a.masse = "";
      a.bild = null;
      delete a.preis;
    });
  await tx
    .table("movements")
    .toCollection()
    .modify((m: Record<string, unknown>) => {
      m.von = m.von ?? "";
    });
}

export class InventoryDatabase extends Dexie {
  sections!: EntityTable<Section, "id">;
  articles!: EntityTable<Article, "id">;
  movements!: EntityTable<Movement, "id">;
  inventuren!: EntityTable<StocktakeRecord, "id">;
  meta!: EntityTable<MetaEntry, "key">;

  constructor(options?: DexieOptions) {
    super(DATABASE_NAME, options);
    this.version(1).stores(V1_STORES);
    this.version(2).stores({ meta: "key" });
    this.version(3).stores({}).upgrade(upgradeToV3);
  }
}

let instance: InventoryDatabase | null = null;

/** The page's one database; made on first use so prerendering never touches IndexedDB. */
export function getDb(): InventoryDatabase {
  instance ??= new InventoryDatabase();
  return instance;
}

/** Tests only: deletes the default database; the next getDb() starts a fresh one. */
export async function resetDbForTests(): Promise<void> {
  const db = instance;
  instance = null;
  if (db) await db.delete();
  else await Dexie.delete(DATABASE_NAME);
}
