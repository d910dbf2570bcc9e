import { beforeEach, expect, test } from "vitest";
import { getDb, resetDbForTests } from "./db";
import type { Movement, MovementType } from "./index";
import { countMovementsSince, withdrawalsInKeyOrder } from "./reports";

beforeEach(resetDbForTests);

function movement(typ: MovementType, createdAt: string): Omit<Movement, "id"> {
  return { articleId: 1, label: "", einheit: "m", delta: -1, neuerBestand: 1, typ, notiz: "", von: "", createdAt: new Date(createdAt) };
}

test("withdrawals come in ascending id order whatever their times; the count includes its moment", async () => {
  await getDb().movements.bulkAdd([
    movement("entnahme", "2026-01-03T00:00:00Z"), // 1
    movement("zugang", "2026-01-01T00:00:00Z"), // 2
    movement("entnahme", "2026-01-01T00:00:00Z"), // 3
    movement("korrektur", "2026-01-04T00:00:00Z"), // 4
    movement("entnahme", "2026-01-02T00:00:00Z"), // 5
  ]);
  expect((await withdrawalsInKeyOrder()).map((m) => m.id)).toEqual([1, 3, 5]);
  expect(await countMovementsSince(new Date("2026-01-02T00:00:00Z"))).toBe(3);
  expect(await countMovementsSince(new Date("2026-01-02T00:00:00.001Z"))).toBe(2);
});
