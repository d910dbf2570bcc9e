import { beforeEach, describe, expect, test, vi } from "vitest";
import { getDb, resetDbForTests } from "./db";
import { liveLatestMovements } from "./latestMovements";
import { movementsNewestFirst } from "./queries";
import type { Movement } from "./records";

beforeEach(resetDbForTests);

const at = (minute: number) => new Date(2026, 11, 15, 9, minute);
function movement(createdAt: Date, label = "T-1 · Test"): Omit<Movement, "id"> {
  return { articleId: 1, label, einheit: "Stück", delta: 1, neuerBestand: 1, typ: "zugang", notiz: "", von: "", createdAt };
}

describe("liveLatestMovements", () => {
  // Ten movements a minute apart; the list holds the newest three.
  async function followed() {
    await getDb().movements.bulkAdd(Array.from({ length: 10 }, (_, i) => movement(at(i), `M-${i}`)));
    const list = liveLatestMovements(3);
    await vi.waitFor(() => expect(list.current()?.length).toBe(3));
    return list;
  }

  test.each<[string, () => Promise<unknown>, string[], boolean]>([
    ["a new movement joins at the top", () => getDb().movements.add(movement(at(30), "neu")), ["neu", "M-9", "M-8"], false],
    ["one dated before the listed ones stays out", () => getDb().movements.add(movement(at(1), "alt")), ["M-9", "M-8", "M-7"], false],
    ["equal times: the higher id first", () => getDb().movements.add(movement(at(9), "gleich")), ["gleich", "M-9", "M-8"], false],
    ["a listed one deleted: the next one moves up", () => getDb().movements.delete(10), ["M-8", "M-7", "M-6"], true],
    ["one below the list deleted changes nothing", () => getDb().movements.delete(2), ["M-9", "M-8", "M-7"], false],
  ])("%s", async (_label, write, labels, readsAgain) => {
    const list = await followed();
    const whole = vi.spyOn(getDb().movements, "orderBy");
    await write();
    await vi.waitFor(() => expect(list.current()!.map((m) => m.label)).toEqual(labels));
    await new Promise((r) => setTimeout(r, 30));
    const wholeReads = whole.mock.calls.length;
    whole.mockRestore();
    expect(list.current()).toEqual(await movementsNewestFirst(3));
    expect(wholeReads).toBe(readsAgain ? 1 : 0);
  });
});
