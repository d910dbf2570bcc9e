import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { getDb, resetDbForTests } from "./db";
import { currentUserName, getMeta, setMeta } from "./meta";

beforeEach(resetDbForTests);
afterEach(() => vi.restoreAllMocks());

describe("getMeta / setMeta", () => {
  test("a missing key gives null; an empty text is kept as empty text", async () => {
    expect(await getMeta("x")).toBeNull();
    await setMeta("x", "");
    expect(await getMeta("x")).toBe("");
  });

  test("setMeta replaces the entry with the same key", async () => {
    await setMeta("x", "eins");
    await setMeta("x", "zwei");
    expect(await getMeta("x")).toBe("zwei");
    expect(await getDb().meta.count()).toBe(1);
  });
});

describe("currentUserName", () => {
  test.each<[string, string | undefined, string]>([
    ["no entry", undefined, ""],
    ["empty text", "", ""],
    ["not JSON", "Jana", ""],
    ["JSON null", "null", ""],
    ["JSON text value", '"Jana"', ""],
    ["empty object", "{}", ""],
    ["empty name, e-mail", '{"name":"","email":"jana@example.de"}', "jana@example.de"],
    ["name and e-mail", '{"name":"Jana","email":"jana@example.de"}', "Jana"],
    ["name that is not text", '{"name":5,"email":"jana@example.de"}', "jana@example.de"],
    ["both empty", '{"name":"","email":""}', ""],
  ])("%s", async (_label, wert, expected) => {
    if (wert !== undefined) await setMeta("konto", wert);
    expect(await currentUserName()).toBe(expected);
  });

  test("a failing read gives the empty text", async () => {
    vi.spyOn(getDb().meta, "get").mockRejectedValueOnce(new Error("kaputt"));
    expect(await currentUserName()).toBe("");
  });
});
