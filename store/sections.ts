// Managing sections by hand (add with a chosen colour, rename, delete) and
// emptying the four data tables. Each is one transaction, so a check and the
// write it guards see the same data.

import { getDb } from "./db";
import { addNumbered } from "./numbering";

const fold = (s: string) => s.toLowerCase();

export type AddSectionResult = { added: true; id: number } | { added: false; exists: true };

/**
 * Adds a section named `name` (trimmed) with colour `farbe`, unless a section of
 * that name exists ignoring case. An empty name adds nothing.
 */
export async function addSection(name: string, farbe: string): Promise<AddSectionResult | null> {
  const trimmed = name.trim();
  if (!trimmed) return null;
  const db = getDb();
  return db.transaction("rw", db.sections, async () => {
    const wanted = fold(trimmed);
    const clash = await db.sections.filter((s) => fold(s.name) === wanted).count();
    if (clash > 0) return { added: false, exists: true } as const;
    const id = await addNumbered(db.sections, { name: trimmed, farbe, createdAt: new Date() });
    return { added: true, id } as const;
  });
}

/** Gives a section a new name as given; the caller decides whether it differs. */
export async function renameSection(id: number, name: string): Promise<void> {
  await getDb().sections.update(id, { name });
}

export type DeleteSectionResult = { deleted: true } | { deleted: false; articleCount: number };

/**
 * Deletes a section that holds no article. The count is taken inside the
 * deleting transaction, so an article created meanwhile is never orphaned.
 */
export async function deleteSection(id: number): Promise<DeleteSectionResult> {
  const db = getDb();
  return db.transaction("rw", db.sections, db.articles, async () => {
    const articleCount = await db.articles.where("sectionId").equals(id).count();
    if (articleCount > 0) return { deleted: false, articleCount } as const;
    await db.sections.delete(id);
    return { deleted: true } as const;
  });
}

/** Empties sections, articles, movements and stocktakes together: all or none. */
export async function deleteAllData(): Promise<void> {
  const db = getDb();
  await db.transaction("rw", [db.sections, db.articles, db.movements, db.inventuren], async () => {
    await Promise.all([db.sections.clear(), db.articles.clear(), db.movements.clear(), db.inventuren.clear()]);
  });
}
