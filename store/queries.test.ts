import { beforeEach, describe, expect, test } from "vitest";
import { getDb, resetDbForTests } from "./db";
import {
  articlesByNumberIgnoringCase,
  countMovementsAfter,
  findArticleByNumber,
  findArticleByNumberIgnoringCase,
  movementsAfter,
  movementsNewestFirst,
  movementsOfArticle,
  stocktakesNewestFirst,
} from "./queries";
import type { Movement } from "./records";
import { articleInput } from "./testing";

beforeEach(resetDbForTests);

const at = (iso: string) => new Date(iso);

function movement(articleId: number, createdAt: Date): Omit<Movement, "id"> {
  return { articleId, label: "", einheit: "m", delta: 1, neuerBestand: 1, typ: "zugang", notiz: "", von: "", createdAt };
}

describe("movement reads", () => {
  beforeEach(async () => {
    await getDb().movements.bulkAdd([
      movement(1, at("2026-01-02T00:00:00Z")), // id 1
      movement(2, at("2026-01-03T00:00:00Z")), // id 2
      movement(1, at("2026-01-03T00:00:00Z")), // id 3, same time as 2
      movement(1, at("2026-01-01T00:00:00Z")), // id 4, oldest
    ]);
  });

  test("newest first, equal times by higher id first, optionally limited", async () => {
    expect((await movementsNewestFirst()).map((m) => m.id)).toEqual([3, 2, 1, 4]);
    expect((await movementsNewestFirst(2)).map((m) => m.id)).toEqual([3, 2]);
  });

  test("of one article in ascending id order", async () => {
    expect((await movementsOfArticle(1)).map((m) => m.id)).toEqual([1, 3, 4]);
  });

  test("strictly after a moment, oldest first", async () => {
    const moment = at("2026-01-02T00:00:00Z");
    expect((await movementsAfter(moment)).map((m) => m.id)).toEqual([2, 3]);
    expect(await countMovementsAfter(moment)).toBe(2);
    expect(await countMovementsAfter(new Date(moment.getTime() - 1))).toBe(3);
  });
});

test("stocktakes newest first, equal times by higher id first", async () => {
  const rec = (finishedAt: Date) => ({ startedAt: finishedAt, finishedAt, positionen: [], differenzen: 0, wertdifferenz: 0 });
  await getDb().inventuren.bulkAdd([rec(at("2026-01-01T00:00:00Z")), rec(at("2026-02-01T00:00:00Z")), rec(at("2026-02-01T00:00:00Z"))]);
  expect((await stocktakesNewestFirst()).map((s) => s.id)).toEqual([3, 2, 1]);
});

describe("article number look-ups", () => {
  beforeEach(async () => {
    const add = (artikelnummer: string) =>
      getDb().articles.add({ ...articleInput({ artikelnummer }), createdAt: new Date(0), updatedAt: new Date(0) });
    await add("r-1001"); // 1
    await add("R-1001"); // 2
    await add("R-1001"); // 3
    await add("R-1001 "); // 4
  });

  test("exact number: the lowest id among equal numbers, case counts", async () => {
    expect((await findArticleByNumber("R-1001"))?.id).toBe(2);
    expect((await findArticleByNumber("r-1001"))?.id).toBe(1);
    expect(await findArticleByNumber("R-100")).toBeUndefined();
  });

  test("ignoring case: first and all matches, no trimming", async () => {
    expect((await findArticleByNumberIgnoringCase("R-1001"))?.id).toBe(1);
    expect((await articlesByNumberIgnoringCase("R-1001")).map((a) => a.id)).toEqual([1, 2, 3]);
    expect((await articlesByNumberIgnoringCase("r-1001 ")).map((a) => a.id)).toEqual([4]);
    expect(await findArticleByNumberIgnoringCase("X")).toBeUndefined();
  });
});
