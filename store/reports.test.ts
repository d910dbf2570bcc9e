import { beforeEach, expect, test } from "vitest";
import { getDb, resetDbForTests } from "./db";
import type { Movement } from "./records";
import { movementsSince } from "./reports";

beforeEach(resetDbForTests);

function movement(createdAt: string): Omit<Movement, "id"> {
  return { articleId: 1, label: "", einheit: "m", delta: -1, neuerBestand: 1, typ: "entnahme", notiz: "", von: "", createdAt: new Date(createdAt) };
}

test("movements at or after a moment, oldest first; the moment itself belongs to them", async () => {
  await getDb().movements.bulkAdd([
    movement("2026-01-03T00:00:00Z"), // 1
    movement("2026-01-01T23:59:59.999Z"), // 2
    movement("2026-01-02T00:00:00Z"), // 3
    movement("2027-01-01T00:00:00Z"), // 4
  ]);
  expect((await movementsSince(new Date("2026-01-02T00:00:00Z"))).map((m) => m.id)).toEqual([3, 1, 4]);
});
