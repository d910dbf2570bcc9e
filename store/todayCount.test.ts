import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { bookMovement, createArticle, ensureSection } from "./booking";
import { getDb, InventoryDatabase, resetDbForTests } from "./db";
import type { Movement } from "./records";
import { deleteAllData } from "./sections";
import { articleInput } from "./testing";
import { liveTodayCount } from "./todayCount";

beforeEach(resetDbForTests);
afterEach(() => vi.useRealTimers());

const until = (expected: number) =>
  vi.waitFor(() => {
    if (liveTodayCount().current() !== expected) throw new Error(`count ${liveTodayCount().current()}, not ${expected}`);
  });

function movement(createdAt: Date): Omit<Movement, "id"> {
  return { articleId: 1, label: "T-1 · Test", einheit: "Stück", delta: 1, neuerBestand: 1, typ: "zugang", notiz: "", von: "", createdAt };
}

async function oneArticle(): Promise<number> {
  return createArticle(articleInput({ sectionId: await ensureSection("Lager"), menge: 0 }));
}

describe("liveTodayCount", () => {
  test("counts strictly after local midnight, then adds each booking without counting the range again", async () => {
    const now = new Date();
    const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate());
    await getDb().movements.bulkAdd([movement(midnight), movement(new Date(midnight.getTime() + 1)), movement(new Date(midnight.getTime() - 1))]);
    const id = await oneArticle();
    await until(1);
    const count = vi.spyOn(getDb().movements, "where");
    await bookMovement(id, 2, "zugang");
    await bookMovement(id, -1, "entnahme");
    await until(3);
    expect(count).not.toHaveBeenCalled();
  });

  test("a movement booked through a second connection counts; one dated yesterday does not", async () => {
    await until(0);
    const other = new InventoryDatabase();
    try {
      await other.movements.add(movement(new Date()));
      await other.movements.add(movement(new Date(Date.now() - 86400000 * 2)));
    } finally {
      other.close();
    }
    await until(1);
  });

  test("clearing the journal counts again", async () => {
    const id = await oneArticle();
    await bookMovement(id, 1, "zugang");
    await until(1);
    await deleteAllData();
    await until(0);
  });

  test("the first change after midnight counts the new day", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 11, 15, 23, 59, 0));
    const id = await oneArticle();
    await bookMovement(id, 1, "zugang");
    await bookMovement(id, 1, "zugang");
    await until(2);
    vi.setSystemTime(new Date(2026, 11, 16, 0, 1, 0));
    await bookMovement(id, 1, "zugang");
    await until(1);
  });

  test.each<[string, () => void]>([
    ["read", () => void liveTodayCount().current()],
    ["subscribed to", () => liveTodayCount().subscribe(() => {})()],
  ])("after midnight, with no write, the count is taken for the new day when it is %s", async (_label, use) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 11, 15, 23, 59, 0));
    const id = await oneArticle();
    await bookMovement(id, 1, "zugang");
    await bookMovement(id, 1, "zugang");
    await until(2);
    vi.setSystemTime(new Date(2026, 11, 16, 0, 0, 30));
    use();
    await until(0);
  });

  test("yesterday's figure is never handed out on the new day, not even while counting", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(new Date(2026, 11, 15, 23, 59, 0));
    const id = await oneArticle();
    await bookMovement(id, 1, "zugang");
    await until(1);
    vi.setSystemTime(new Date(2026, 11, 16, 0, 0, 30));
    expect(liveTodayCount().current()).toBeUndefined();
    await until(0);
  });
});
