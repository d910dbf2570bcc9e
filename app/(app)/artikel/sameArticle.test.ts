import { describe, expect, test } from "vitest";
import type { Article } from "@/store";
import { articleRecord } from "@/store/testing";
import { sameArticle } from "./sameArticle";

// A complete record with every optional field set, so each key has a value to change.
const full = (): Article =>
  articleRecord({
    mindestbestand: 2,
    ekPreis: 1.5,
    vkPreis: 2.5,
    gewicht: 0.3,
    lagerort: "Regal",
    lieferant: "L",
    masse: "M8",
    notiz: "n",
    bild: new Blob(["abc"], { type: "image/jpeg" }),
    updatedAt: new Date(2026, 0, 2),
  });

// Another value of the same kind as `v`.
function changed(v: unknown): unknown {
  if (typeof v === "number") return v + 1;
  if (typeof v === "string") return `${v}x`;
  if (v instanceof Date) return new Date(v.getTime() + 1);
  if (v instanceof Blob) return new Blob(["abcd"], { type: v.type });
  throw new Error(`no change known for ${String(v)}`);
}

describe("sameArticle", () => {
  test("a fresh read of the same content is the same, photo and dates being new objects", () => {
    const a = full();
    const b = { ...full(), bild: new Blob(["xyz"], { type: "image/jpeg" }) };
    expect(sameArticle(a, b)).toBe(true);
  });

  test.each(Object.keys(full()) as (keyof Article)[])("a change of %s makes it another", (key) => {
    const a = full();
    expect(sameArticle(a, { ...a, [key]: changed(a[key]) })).toBe(false);
  });

  test.each(["mindestbestand", "ekPreis", "vkPreis", "gewicht", "bild"] as const)("%s set against none makes it another", (key) => {
    const a = full();
    expect(sameArticle(a, { ...a, [key]: null })).toBe(false);
    expect(sameArticle({ ...a, [key]: null }, a)).toBe(false);
  });

  test("a photo of another type makes it another", () => {
    const a = full();
    expect(sameArticle(a, { ...a, bild: new Blob(["abc"], { type: "image/png" }) })).toBe(false);
  });
});
