import { describe, expect, test } from "vitest";
import type { Article } from "@/store";
import { articleRecord, seededInts } from "@/store/testing";
import { RecordList } from "@/store/liveList";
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
  const first = new RecordList(base);
  // The next snapshot as the store hands it out: changed records are new objects, named with their ids.
  const next = (from: RecordList<Article>, all: Article[], named = true) => {
    const ids = [...new Set([...from.all, ...all].map((a) => a.id))].filter((id) => from.get(id) !== all.find((a) => a.id === id));
    return new RecordList(all, named ? { from, ids } : null);
  };
  const change = (id: number, p: Partial<Article>) => next(first, base.map((a) => (a.id === id ? { ...a, ...p } : a)));

  test.each<[string, SortKey, Partial<ArticleFilter>, RecordList<Article>]>([
    ["a booking that moves nothing", "nummer", {}, change(2, { menge: 19 })],
    ["a booking that moves the article in the stock order", "bestand", {}, change(2, { menge: 0 })],
    ["a booking that moves it in the value order", "wert", {}, change(3, { ekPreis: 100 })],
    ["a booking that makes it critical", "nummer", { nurKritische: true }, change(2, { menge: 5 })],
    ["a booking that makes it uncritical", "name", { nurKritische: true }, change(1, { menge: 6 })],
    ["a renamed article now found by the search", "name", { suche: "rohr" }, change(3, { name: "Rohrschelle" })],
    ["a renamed article no longer found", "name", { suche: "rohr" }, change(1, { name: "Schelle" })],
    ["a renumbered article", "nummer", {}, change(4, { artikelnummer: "Z-1" })],
    ["an article moved to the selected section", "nummer", { sectionId: 2 }, change(3, { sectionId: 2 })],
    ["a deleted article", "nummer", {}, next(first, base.filter((a) => a.id !== 2))],
    ["a deleted article that was listed", "bestand", { sectionId: 2 }, next(first, base.filter((a) => a.id !== 2))],
    ["a new article", "nummer", {}, next(first, [...base, art({ id: 5, artikelnummer: "A-1" })])],
    ["a new article in the selected section", "wert", { sectionId: 2 }, next(first, [...base, art({ id: 5, sectionId: 2, ekPreis: 1 })])],
    ["a whole read that changed one record", "bestand", {}, next(first, base.map((a) => (a.id === 1 ? { ...a, menge: 30 } : a)), false)],
  ])("%s: the same list as listed afresh", (_label, sortKey, f, after) => {
    const filter = { ...noFilter, ...f };
    const prev = followListing(null, first, sortKey, filter);
    const followed = followListing(prev, after, sortKey, filter);
    expect(ids([...followed.listed])).toEqual(ids(listArticles(after.all, filter, sortKey)));
    expect(ids([...followed.sorted])).toEqual(ids(sortArticles(after.all, sortKey)));
    expect(followed.listed.every((a) => after.all.includes(a))).toBe(true);
  });

  test("a new filter or sort key over the same records lists afresh; nothing new keeps the listing", () => {
    const prev = followListing(null, first, "nummer", noFilter);
    expect(followListing(prev, first, "nummer", { ...noFilter })).toBe(prev);
    expect(ids([...followListing(prev, first, "bestand", noFilter).listed])).toEqual([4, 1, 3, 2]);
    expect(ids([...followListing(prev, first, "nummer", { ...noFilter, sectionId: 1 }).listed])).toEqual([1, 3]);
  });

  test("records a write did not touch stay the same objects", () => {
    const prev = followListing(null, first, "nummer", noFilter);
    const before = [...prev.listed];
    const after = followListing(prev, change(2, { menge: 19 }), "nummer", noFilter);
    const untouched = after.listed.filter((a) => a.id !== 2);
    expect(untouched.every((a) => before.includes(a))).toBe(true);
  });

  test("typing and taking back a search text lists what a fresh listing gives at every step", () => {
    const many = Array.from({ length: 40 }, (_, i) =>
      art({ id: i + 1, artikelnummer: `R-${i}`, name: i % 3 ? `Rohr ${i}` : `Platte ${i}`, lagerort: i % 4 ? "" : "Regal 1", sectionId: (i % 2) + 1, menge: i % 7, mindestbestand: 3 }),
    );
    const list = new RecordList(many);
    let listing = followListing(null, list, "name", noFilter);
    for (const f of [
      { suche: "r" }, { suche: "ro" }, { suche: "roh" }, { suche: "rohr 1" }, { suche: "roh" }, { suche: "" },
      { suche: "1", sectionId: 1 }, { suche: "12", sectionId: 1 }, { suche: "12", sectionId: 2 }, { suche: "regal", nurKritische: true }, { suche: "  REGAL 1 " },
    ]) {
      const filter = { ...noFilter, ...f };
      listing = followListing(listing, list, "name", filter);
      expect(ids([...listing.listed]), JSON.stringify(f)).toEqual(ids(listArticles(many, filter, "name")));
    }
  });

  test("a run of writes and filter changes, also with snapshots skipped, stays what a fresh listing gives", () => {
    const rand = seededInts(7);
    const words = ["rohr", "platte", "kabel", "dübel"];
    let all = Array.from({ length: 60 }, (_, i) =>
      art({ id: i + 1, artikelnummer: `N-${rand(30)}`, name: `${words[rand(4)]} ${rand(50)}`, sectionId: rand(3) + 1, menge: rand(10), mindestbestand: rand(2) ? rand(8) : null, ekPreis: rand(3) ? rand(20) : null }),
    );
    let snapshot = new RecordList(all);
    let nextNew = 61;
    const sortKeys: SortKey[] = ["nummer", "name", "bestand", "wert"];
    let sortKey: SortKey = "nummer";
    let filter: ArticleFilter = noFilter;
    let listing = followListing(null, snapshot, sortKey, filter);
    for (let step = 0; step < 300; step++) {
      const r = rand(10);
      if (r < 6) {
        const writes = rand(3) + 1;
        for (let w = 0; w < writes; w++) {
          const kind = rand(5);
          const victim = all[rand(all.length)];
          if (kind === 0 && all.length > 5) all = all.filter((a) => a !== victim);
          else if (kind === 1) all = [...all, art({ id: nextNew++, name: `${words[rand(4)]} neu`, sectionId: rand(3) + 1, menge: rand(10), mindestbestand: rand(6) })];
          else all = all.map((a) => (a === victim ? { ...a, menge: rand(10), name: kind === 2 ? `${words[rand(4)]} ${rand(50)}` : a.name } : a));
          snapshot = next(snapshot, all);
        }
        // Several snapshots at once: the page renders only the last.
      } else if (r < 7) sortKey = sortKeys[rand(4)];
      else {
        const q = ["", "r", "ro", "roh", "1", "2", "kabel", "n-1"][rand(8)];
        filter = { suche: q, sectionId: rand(3) ? null : rand(3) + 1, nurKritische: rand(4) === 0 };
      }
      listing = followListing(listing, snapshot, sortKey, filter);
      expect(ids([...listing.listed]), `step ${step}`).toEqual(ids(listArticles(all, filter, sortKey)));
      expect(listing.listed.every((a) => snapshot.get(a.id) === a)).toBe(true);
    }
  });

  test("a listing a later write has patched is not followed again: it lists afresh", () => {
    const prev = followListing(null, first, "nummer", noFilter);
    const after = change(2, { menge: 19 });
    followListing(prev, after, "nummer", noFilter);
    const other = next(first, base.filter((a) => a.id !== 3));
    expect(ids([...followListing(prev, other, "nummer", noFilter).listed])).toEqual(ids(listArticles(other.all, noFilter, "nummer")));
  });
});
