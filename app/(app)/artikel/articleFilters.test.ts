import { describe, expect, test } from "vitest";
import type { Article } from "@/store";
import { articleRecord } from "@/store/testing";
import {
  enterTarget,
  filterArticles,
  findByUniqueNumber,
  followListing,
  listArticles,
  parseArticlesQuery,
  sortArticles,
  type ArticleFilter,
  type SortKey,
} from "./articleFilters";

let nextId = 1;
function art(p: Partial<Article>): Article {
  const id = p.id ?? nextId++;
  return articleRecord({ artikelnummer: `N-${id}`, name: `Artikel ${id}`, menge: 10, createdAt: new Date(0), ...p, id });
}

const ids = (xs: Article[]) => xs.map((a) => a.id);
const noFilter: ArticleFilter = { sectionId: null, nurKritische: false, suche: "" };

describe("filterArticles", () => {
  const rohr = art({ id: 1, artikelnummer: "R-1001", name: "PVC Rohr", sectionId: 1, lagerort: "Halle 1", mindestbestand: 5, menge: 5 });
  const kabel = art({ id: 2, artikelnummer: "K-7", name: "Kabel NYM", sectionId: 2, notiz: "Für Rohrmontage", mindestbestand: 3, menge: 1 });
  const platte = art({ id: 3, artikelnummer: "P-12", name: "Platte", sectionId: 2, lieferant: "Rohrwerk", mindestbestand: null, menge: 0 });
  const schraube = art({ id: 4, artikelnummer: "S-ÄÖ", name: "Schraube", sectionId: 1, lagerort: "REGAL B" });
  const all = [rohr, kabel, platte, schraube];

  test.each<[string, Partial<ArticleFilter>, number[]]>([
    ["no filter keeps key order", {}, [1, 2, 3, 4]],
    ["section", { sectionId: 2 }, [2, 3]],
    ["critical: equal to minimum counts, no minimum never does", { nurKritische: true }, [1, 2]],
    ["section and critical combine", { sectionId: 2, nurKritische: true }, [2]],
    ["search covers number, name, location and note, not supplier", { suche: "rohr" }, [1, 2]],
    ["search is trimmed and case-insensitive", { suche: "  regal b " }, [4]],
    ["search lower-cases plainly: umlauts are not folded", { suche: "s-äö" }, [4]],
    ["search does not fold umlauts to their base letter", { suche: "s-ao" }, []],
    ["blank search lists all", { suche: "   " }, [1, 2, 3, 4]],
    ["unreadable section from the address matches nothing", { sectionId: NaN }, []],
  ])("%s", (_what, f, expected) => {
    expect(ids(filterArticles(all, { ...noFilter, ...f }))).toEqual(expected);
  });
});

describe("sortArticles", () => {
  test("article number: digit runs numeric, German collation", () => {
    const xs = [
      art({ id: 1, artikelnummer: "R-10" }),
      art({ id: 2, artikelnummer: "r-9" }),
      art({ id: 3, artikelnummer: "Ä-1" }),
      art({ id: 4, artikelnummer: "B-1" }),
    ];
    expect(sortArticles(xs, "nummer").map((a) => a.artikelnummer)).toEqual(["Ä-1", "B-1", "r-9", "R-10"]);
  });

  test("name: digits compared as characters", () => {
    const xs = [art({ id: 1, name: "Rohr 9" }), art({ id: 2, name: "Rohr 10" }), art({ id: 3, name: "öse" })];
    expect(sortArticles(xs, "name").map((a) => a.name)).toEqual(["öse", "Rohr 10", "Rohr 9"]);
  });

  test("stock ascending; ties keep ascending id", () => {
    const xs = [art({ id: 1, menge: 3 }), art({ id: 2, menge: -1 }), art({ id: 3, menge: 3 }), art({ id: 4, menge: 0.5 })];
    expect(ids(sortArticles(xs, "bestand"))).toEqual([2, 4, 1, 3]);
  });

  test("stock value descending; no price counts as 0 and sorts after positive values, ties by id", () => {
    const xs = [
      art({ id: 1, menge: 10, ekPreis: null }),
      art({ id: 2, menge: 2, ekPreis: 1.5 }),
      art({ id: 3, menge: 1, ekPreis: 100 }),
      art({ id: 4, menge: 0, ekPreis: 9 }),
      art({ id: 5, menge: 3, ekPreis: 1 }),
      art({ id: 6, menge: -1, ekPreis: 2 }),
    ];
    expect(ids(sortArticles(xs, "wert"))).toEqual([3, 2, 5, 1, 4, 6]);
  });

  test("does not reorder its input", () => {
    const xs = [art({ id: 1, menge: 2 }), art({ id: 2, menge: 1 })];
    sortArticles(xs, "bestand");
    expect(ids(xs)).toEqual([1, 2]);
  });

  test("listArticles filters and sorts", () => {
    const xs = [
      art({ id: 1, name: "Rohr B", sectionId: 1 }),
      art({ id: 2, name: "Rohr A", sectionId: 2 }),
      art({ id: 3, name: "Rohr C", sectionId: 2 }),
      art({ id: 4, name: "Kabel", sectionId: 2 }),
    ];
    expect(ids(listArticles(xs, { ...noFilter, sectionId: 2, suche: "rohr" }, "name"))).toEqual([2, 3]);
  });
});

describe("findByUniqueNumber and Enter", () => {
  const a = art({ id: 1, artikelnummer: "R-1001", name: "Rohr", sectionId: 1, menge: 2, mindestbestand: 5 });
  const b = art({ id: 2, artikelnummer: "K-7", name: "Kabel für R-1001", sectionId: 2 });
  const twinA = art({ id: 3, artikelnummer: "DUP-1", sectionId: 1 });
  const twinB = art({ id: 4, artikelnummer: "dup-1", sectionId: 2 });
  const all = [a, b, twinA, twinB];

  test.each<[string, string, number | null]>([
    ["exact number", "R-1001", 1],
    ["lower case, trimmed", "  r-1001 ", 1],
    ["part of a number is no match", "R-100", null],
    ["empty", "   ", null],
    ["two numbers differing only in case", "dup-1", null],
  ])("findByUniqueNumber: %s", (_what, text, expected) => {
    expect(findByUniqueNumber(all, text)?.id ?? null).toBe(expected);
  });

  test.each<[string, string, Partial<ArticleFilter>, number | null]>([
    // The section filter hides R-1001 and the name of K-7 contains the text too.
    ["unique number wins even when filters hide it", "r-1001", { sectionId: 2 }, 1],
    ["no number, one listed article by name", "Kabel", {}, 2],
    ["empty text, critical filter leaves one article", "", { nurKritische: true }, 1],
    ["empty text, two listed articles", "", { sectionId: 2 }, null],
    ["duplicate number falls back to the single listed article", "DUP-1", { sectionId: 2 }, 4],
    ["duplicate number with both listed opens nothing", "DUP-1", {}, null],
  ])("enterTarget: %s", (_what, text, f, expected) => {
    const listed = filterArticles(all, { ...noFilter, ...f, suche: f.suche ?? text });
    expect(enterTarget(all, listed, text)?.id ?? null).toBe(expected);
  });
});

describe("parseArticlesQuery", () => {
  test.each<[string, { suche: string; sectionId: number | null; nurKritische: boolean }]>([
    ["", { suche: "", sectionId: null, nurKritische: false }],
    ["?q=%20Rohr%20DN", { suche: " Rohr DN", sectionId: null, nurKritische: false }],
    ["?q=", { suche: "", sectionId: null, nurKritische: false }],
    ["?s=3", { suche: "", sectionId: 3, nurKritische: false }],
    ["?kritisch=0", { suche: "", sectionId: null, nurKritische: true }],
    ["?kritisch=", { suche: "", sectionId: null, nurKritische: false }],
    ["?kritisch", { suche: "", sectionId: null, nurKritische: false }],
  ])("%s", (search, expected) => {
    expect(parseArticlesQuery(new URLSearchParams(search))).toEqual(expected);
  });

  test("a section value that is no number selects no section", () => {
    expect(parseArticlesQuery(new URLSearchParams("?s=abc")).sectionId).toBeNaN();
  });
});

describe("followListing", () => {
  const base = [
    art({ id: 1, artikelnummer: "B-2", name: "Rohr", menge: 4, mindestbestand: 5, ekPreis: 2, sectionId: 1 }),
    art({ id: 2, artikelnummer: "A-9", name: "Kabel", menge: 20, mindestbestand: 5, ekPreis: 1, sectionId: 2 }),
    art({ id: 3, artikelnummer: "C-1", name: "Platte", menge: 8, mindestbestand: null, ekPreis: null, sectionId: 1 }),
    art({ id: 4, artikelnummer: "A-10", name: "Dübel", menge: 1, mindestbestand: 0, ekPreis: 5, sectionId: 2 }),
  ];
  // The next list as the store hands it out: changed records are new objects.
  const change = (id: number, p: Partial<Article>) => base.map((a) => (a.id === id ? { ...a, ...p } : a));

  test.each<[string, SortKey, Partial<ArticleFilter>, Article[]]>([
    ["a booking that moves nothing", "nummer", {}, change(2, { menge: 19 })],
    ["a booking that moves the article in the stock order", "bestand", {}, change(2, { menge: 0 })],
    ["a booking that moves it in the value order", "wert", {}, change(3, { ekPreis: 100 })],
    ["a booking that makes it critical", "nummer", { nurKritische: true }, change(2, { menge: 5 })],
    ["a booking that makes it uncritical", "name", { nurKritische: true }, change(1, { menge: 6 })],
    ["a renamed article now found by the search", "name", { suche: "rohr" }, change(3, { name: "Rohrschelle" })],
    ["a renumbered article", "nummer", {}, change(4, { artikelnummer: "Z-1" })],
    ["an article moved to the selected section", "nummer", { sectionId: 2 }, change(3, { sectionId: 2 })],
    ["a deleted article", "nummer", {}, base.filter((a) => a.id !== 2)],
    ["a new article", "nummer", {}, [...base, art({ id: 5, artikelnummer: "A-1" })]],
  ])("%s: the same list as listed afresh", (_label, sortKey, f, next) => {
    const filter = { ...noFilter, ...f };
    const prev = followListing(null, base, sortKey, filter);
    const after = followListing(prev, next, sortKey, filter);
    expect(ids([...after.listed])).toEqual(ids(listArticles(next, filter, sortKey)));
    expect(after.listed.every((a) => next.includes(a))).toBe(true);
  });

  test("a new filter or sort key over the same records lists afresh; nothing new keeps the listing", () => {
    const prev = followListing(null, base, "nummer", noFilter);
    expect(followListing(prev, base, "nummer", { ...noFilter })).toBe(prev);
    expect(ids([...followListing(prev, base, "bestand", noFilter).listed])).toEqual([4, 1, 3, 2]);
    expect(ids([...followListing(prev, base, "nummer", { ...noFilter, sectionId: 1 }).listed])).toEqual([1, 3]);
  });

  test("records a write did not touch stay the same objects", () => {
    const prev = followListing(null, base, "nummer", noFilter);
    const next = change(2, { menge: 19 });
    const after = followListing(prev, next, "nummer", noFilter);
    const untouched = after.listed.filter((a) => a.id !== 2);
    expect(untouched.every((a) => prev.listed.includes(a))).toBe(true);
  });
});
