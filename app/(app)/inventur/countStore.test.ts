// @vitest-environment jsdom
import { beforeEach, describe, expect, test } from "vitest";
import { countedNumber, RecordList, type Article } from "@/store";
import { articleRecord } from "@/store/testing";
import { CountStore } from "./countStore";

beforeEach(() => window.localStorage.clear());

const list = (ids: number[], menge = 5) => ids.map((id) => articleRecord({ id, artikelnummer: `A-${id}`, menge }));

// A snapshot after a write that names the ids it changed.
function after(was: RecordList<Article>, ids: number[], records: Article[]): RecordList<Article> {
  return new RecordList(records, { from: was, ids });
}

describe("the counted number follows the records a write names", () => {
  const start = new RecordList(list([1, 2, 3, 4]));
  const cases: Array<{ label: string; next: (was: RecordList<Article>) => RecordList<Article> }> = [
    { label: "a booking on a counted article", next: (was) => after(was, [2], [...was.all.slice(0, 1), { ...was.all[1], menge: 9 }, ...was.all.slice(2)]) },
    { label: "a counted article deleted", next: (was) => after(was, [2], was.all.filter((a) => a.id !== 2)) },
    { label: "an article whose entry waits comes back", next: (was) => after(was, [7], [...was.all, ...list([7])]) },
    { label: "an uncounted article deleted", next: (was) => after(was, [4], was.all.filter((a) => a.id !== 4)) },
    { label: "a whole read", next: (was) => new RecordList(was.all.filter((a) => a.id !== 1)) },
  ];
  test.each(cases)("$label", ({ next }) => {
    const store = new CountStore({ startedAt: "2026-12-15T08:00:00.000Z", counts: { "1": "3", "2": " ", "7": "1", "01": "4" } });
    expect(store.countedIn(start)).toBe(2);
    const now = next(start);
    expect(store.countedIn(now)).toBe(countedNumber(now.all, store.snapshot().counts));
    // Edits after it count against the list last asked about; a key that names no article counts nowhere.
    store.set("3", "2");
    store.set("1", "");
    store.set("04", "1");
    expect(store.countedIn(now)).toBe(countedNumber(now.all, store.snapshot().counts));
  });
});
