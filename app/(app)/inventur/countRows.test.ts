import { describe, expect, test } from "vitest";
import { articleRecord } from "@/store/testing";
import { RecordList, type Section } from "@/store";
import { finishQuestion, followListing, listedSections, progressLine, renderedRuns, rowStatus } from "./countRows";

describe("row status", () => {
  const rohr = { menge: 10, einheit: "m" };
  test.each<[string, string | undefined, ReturnType<typeof rowStatus>]>([
    ["no entry offers the stock", undefined, { kind: "take" }],
    ["the empty text offers the stock", "", { kind: "take" }],
    ["12,5 against 10", "12,5", { kind: "diff", text: "+2,5 m", negative: false }],
    ["below the stock", "7,25", { kind: "diff", text: "-2,75 m", negative: true }],
    ["a large count is grouped", "12345", { kind: "diff", text: "+12.335 m", negative: false }],
    ["equal to the stock", "10,000", { kind: "match" }],
    ["blanks only", "  ", { kind: "invalid" }],
    ["text", "zehn", { kind: "invalid" }],
    ["negative count shows its difference", "-2", { kind: "diff", text: "-12 m", negative: true }],
    ["a count beyond what the store holds", "1e13", { kind: "invalid" }],
    ["the largest count the store holds", "9007199254740", { kind: "diff", text: "+9.007.199.254.730 m", negative: false }],
    ["a negative count beyond what the store holds", "-1e13", { kind: "invalid" }],
  ])("%s", (_label, entry, expected) => {
    expect(rowStatus(entry, rohr)).toEqual(expected);
  });

  test("a count whose value difference the store cannot hold", () => {
    expect(rowStatus("9e12", { ...rohr, ekPreis: 2000 })).toEqual({ kind: "invalid" });
    expect(rowStatus("9e12", { ...rohr, ekPreis: null })).toEqual({ kind: "diff", text: "+8.999.999.999.990 m", negative: false });
  });
});

describe("listed sections", () => {
  const section = (id: number, name: string): Section => ({ id, name, farbe: "#fbbf24", createdAt: new Date(2026, 0, 1) });
  const sections = [section(1, "Rohre"), section(2, "Platten"), section(3, "Leer")];
  const articles = [
    articleRecord({ id: 1, artikelnummer: "R-10", name: "Rohr lang", sectionId: 1, lagerort: "Halle 1" }),
    articleRecord({ id: 2, artikelnummer: "R-2", name: "Rohr kurz", sectionId: 1, lagerort: "" }),
    articleRecord({ id: 3, artikelnummer: "P-1", name: "Platte", sectionId: 2, lagerort: "Regal B" }),
    articleRecord({ id: 4, artikelnummer: "X-1", name: "Waise", sectionId: 9, lagerort: "Halle 1" }),
    articleRecord({ id: 5, artikelnummer: "r-3", name: "Rohr mittel", sectionId: 1, lagerort: "" }),
  ];
  const shown = (filter: string) =>
    listedSections(sections, articles, filter).map(({ section: s, articles: list }) => [s.name, list.map((a) => a.artikelnummer)]);

  test.each<[string, string, Array<[string, string[]]>]>([
    ["no filter: key order of sections, numbers with numeric digit runs, empty sections and orphans left out", "", [
      ["Rohre", ["R-2", "r-3", "R-10"]],
      ["Platten", ["P-1"]],
    ]],
    ["blanks only list everything", "   ", [
      ["Rohre", ["R-2", "r-3", "R-10"]],
      ["Platten", ["P-1"]],
    ]],
    ["by name, ignoring case and outer blanks", "  ROHR K ", [["Rohre", ["R-2"]]]],
    ["by number", "p-1", [["Platten", ["P-1"]]]],
    ["by storage location; a section without match is left out", "halle", [["Rohre", ["R-10"]]]],
    ["nothing matches", "xyz", []],
  ])("%s", (_label, filter, expected) => {
    expect(shown(filter)).toEqual(expected);
  });

  // After a change of one record the listing equals the one listed afresh; a
  // booking leaves every other section's list as the same object. The new
  // snapshot either names what it changed or is compared whole.
  const changes: Array<[string, string, Partial<(typeof articles)[number]>, "patched" | "anew"]> = [
    ["a booking", "", { menge: 7 }, "patched"],
    ["a booking under a filter", "rohr", { menge: 7 }, "patched"],
    ["a renamed number moves the row", "", { artikelnummer: "R-99" }, "anew"],
    ["a name the filter no longer finds", "rohr kurz", { name: "Stab" }, "anew"],
    ["a storage location the filter now finds", "halle", { lagerort: "Halle 3" }, "anew"],
    ["another section", "", { sectionId: 2 }, "anew"],
  ];
  test.each(changes.flatMap(([label, ...rest]) => [[`${label}, ids named`, true, ...rest], [`${label}, compared whole`, false, ...rest]] as const))(
    "%s",
    (_label, named, filter, change, how) => {
      const was = new RecordList(articles);
      const before = followListing(null, sections, was, filter);
      const next = articles.map((a) => (a.id === 2 ? { ...a, ...change } : a));
      const after = followListing(before, sections, new RecordList(next, named ? { from: was, ids: [2] } : null), filter);
      expect(after.listed).toEqual(listedSections(sections, next, filter));
      if (how === "patched") {
        after.listed.forEach((l, k) => {
          if (l.articles.some((a) => a.id === 2)) expect(l.articles).not.toBe(before.listed[k].articles);
          else expect(l).toBe(before.listed[k]);
        });
      }
    },
  );

  test("an article that came or went lists anew; the same inputs give the same listing", () => {
    const was = new RecordList(articles);
    const before = followListing(null, sections, was, "");
    expect(followListing(before, sections, was, "")).toBe(before);
    const fewer = articles.filter((a) => a.id !== 3);
    expect(followListing(before, sections, new RecordList(fewer), "").listed).toEqual(listedSections(sections, fewer, ""));
    expect(followListing(before, sections, new RecordList(fewer, { from: was, ids: [3] }), "").listed).toEqual(listedSections(sections, fewer, ""));
  });
});

test("progress line and finish question", () => {
  expect(progressLine(1, 8)).toBe("1 / 8 gezählt (13 %)");
  expect(progressLine(0, 0)).toBe("0 / 0 gezählt (0 %)");
  expect(finishQuestion(2, 2, -9.8)).toBe(
    "2 Artikel gezählt, 2 Differenz(en), Wertdifferenz -9,80\u00a0€.\n\nInventur abschließen und Bestände korrigieren?",
  );
});

describe("rendered runs", () => {
  test.each<[string, { first: number; last: number }, number, Array<[number, number]>]>([
    ["nothing focused", { first: 10, last: 40 }, -1, [[10, 40]]],
    ["focus inside the window", { first: 10, last: 40 }, 25, [[10, 40]]],
    ["focus above the window", { first: 10, last: 40 }, 3, [[3, 4], [10, 40]]],
    ["focus below the window", { first: 10, last: 40 }, 900, [[10, 40], [900, 901]]],
    ["focus right above joins the window", { first: 10, last: 40 }, 9, [[9, 40]]],
    ["focus right below joins the window", { first: 10, last: 40 }, 40, [[10, 41]]],
    ["empty window, nothing focused", { first: 5, last: 5 }, -1, []],
    ["empty window keeps the focused row", { first: 5, last: 5 }, 2, [[2, 3]]],
  ])("%s", (_label, range, keep, expected) => {
    expect(renderedRuns(range, keep)).toEqual(expected);
  });
});
