import { beforeEach, describe, expect, test, vi } from "vitest";
import { createArticle, ensureSection } from "./booking";
import { getDb, resetDbForTests } from "./db";
import { seedDemoData } from "./demo";
import { addSection, deleteAllData, deleteSection, renameSection } from "./sections";
import { articleInput } from "./testing";

beforeEach(async () => {
  await resetDbForTests();
});

const names = async () => (await getDb().sections.toArray()).map((s) => [s.name, s.farbe]);

describe("addSection", () => {
  test.each([
    ["rohre", "Rohre exists in another letter case", false],
    ["  Rohre ", "blanks around an existing name", false],
    ["  Fittings  ", "blanks around a new name are dropped", true],
    ["   ", "blanks only add nothing", null],
  ])("%j: %s", async (typed, _why, added) => {
    await addSection("Rohre", "#fbbf24");
    const result = await addSection(typed, "#38bdf8");
    if (added === null) expect(result).toBeNull();
    else expect(result?.added).toBe(added);
    const expected = added ? [["Rohre", "#fbbf24"], ["Fittings", "#38bdf8"]] : [["Rohre", "#fbbf24"]];
    expect(await names()).toEqual(expected);
  });

  test("the same colour twice gives two sections of that colour", async () => {
    await addSection("A", "#a78bfa");
    await addSection("B", "#a78bfa");
    expect(await names()).toEqual([["A", "#a78bfa"], ["B", "#a78bfa"]]);
  });
});

describe("renameSection", () => {
  test("to another section's name leaves two of that name; a lookup by name finds the lower id", async () => {
    const rohre = await ensureSection("Rohre");
    const platten = await ensureSection("Platten");
    await renameSection(platten, "ROHRE");
    expect((await names()).map(([n]) => n)).toEqual(["Rohre", "ROHRE"]);
    expect(await ensureSection("rohre")).toBe(rohre);
  });
});

describe("deleteSection", () => {
  test("refused while articles are in it, with their count; deleted once they moved", async () => {
    const rohre = await ensureSection("Rohre");
    const platten = await ensureSection("Platten");
    const ids = [];
    for (const n of ["A", "B", "C"]) ids.push(await createArticle(articleInput({ artikelnummer: n, sectionId: rohre })));
    expect(await deleteSection(rohre)).toEqual({ deleted: false, articleCount: 3 });
    for (const id of ids) await getDb().articles.update(id, { sectionId: platten });
    expect(await deleteSection(rohre)).toEqual({ deleted: true });
    expect((await names()).map(([n]) => n)).toEqual(["Platten"]);
  });

  test("an article created after the page counted 0 still blocks the delete", async () => {
    const rohre = await ensureSection("Rohre");
    // The page saw an empty section; an import adds an article before the user confirms.
    await createArticle(articleInput({ artikelnummer: "NEU-1", sectionId: rohre }));
    expect(await deleteSection(rohre)).toEqual({ deleted: false, articleCount: 1 });
    expect(await getDb().sections.count()).toBe(1);
  });
});

describe("deleteAllData", () => {
  const counts = async () => {
    const db = getDb();
    return Promise.all([db.sections.count(), db.articles.count(), db.movements.count(), db.inventuren.count(), db.meta.count()]);
  };

  test("empties the four data tables, keeps meta, and new ids go on counting", async () => {
    await seedDemoData();
    await getDb().inventuren.add({ startedAt: new Date(), finishedAt: new Date(), positionen: [], differenzen: 0, wertdifferenz: 0 });
    await getDb().meta.put({ key: "konto", wert: '{"name":"Jana"}' });
    const lastArticle = (await getDb().articles.toCollection().last())!.id;
    await deleteAllData();
    expect(await counts()).toEqual([0, 0, 0, 0, 1]);
    const id = await createArticle(articleInput({ artikelnummer: "X" }));
    expect(id).toBeGreaterThan(lastArticle);
  });

  test("a clear that fails leaves every table as it was", async () => {
    await seedDemoData();
    const before = await counts();
    const clear = vi.spyOn(getDb().movements, "clear").mockRejectedValueOnce(new Error("Platte voll"));
    await expect(deleteAllData()).rejects.toThrow("Platte voll");
    clear.mockRestore();
    expect(await counts()).toEqual(before);
  });
});
