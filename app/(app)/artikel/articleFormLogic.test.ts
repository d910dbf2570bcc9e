import { describe, expect, test } from "vitest";
import type { Article } from "@/store";
import {
  autoNumber,
  buildRecord,
  checkFields,
  initialFields,
  isNumberTaken,
  numberToSave,
  startStock,
  type ArticleFormFields,
} from "./articleFormLogic";

const stored: Article = {
  id: 7,
  artikelnummer: "R-1001",
  name: "Rohr",
  sectionId: 3,
  menge: 12,
  einheit: "Bund",
  mindestbestand: 0,
  lagerort: "Halle 1",
  ekPreis: 2.5,
  vkPreis: null,
  lieferant: "Vessler",
  gewicht: 0.125,
  masse: "",
  bild: null,
  notiz: "",
  createdAt: new Date(0),
  updatedAt: new Date(0),
};

const fields = (p: Partial<ArticleFormFields>): ArticleFormFields => ({ ...initialFields(undefined, [{ id: 1 }]), ...p });

describe("initial fields", () => {
  test("new article: first section, start stock 0, unit Stück", () => {
    expect(initialFields(undefined, [{ id: 4 }, { id: 2 }])).toMatchObject({ sectionId: "4", anfangsbestand: "0", einheit: "Stück" });
    expect(initialFields(undefined, []).sectionId).toBe("");
  });

  test("edit: stored numbers as plain text with a point, none as empty, unknown unit kept", () => {
    expect(initialFields(stored, [])).toMatchObject({
      sectionId: "3",
      einheit: "Bund",
      mindestbestand: "0",
      ekPreis: "2.5",
      vkPreis: "",
      gewicht: "0.125",
    });
  });
});

describe("checks and record", () => {
  test.each<[string, Partial<ArticleFormFields>, string | null]>([
    ["blank name", { name: "  " }, "Bitte einen Namen eingeben."],
    ["no section", { name: "Rohr", sectionId: "" }, "Bitte zuerst eine Sektion anlegen (Button \u201eNeu\")."],
    ["name is checked before section", { name: "", sectionId: "" }, "Bitte einen Namen eingeben."],
    ["complete", { name: "Rohr" }, null],
  ])("%s", (_what, f, expected) => {
    const r = checkFields(fields(f));
    expect(r.ok ? null : r.fehler).toBe(expected);
  });

  test("automatic number: ART- and the last six digits of the time", () => {
    expect(autoNumber(1765000123456)).toBe("ART-123456");
    expect(autoNumber(1765000000042)).toBe("ART-000042");
    expect(numberToSave(fields({ artikelnummer: "   " }), 1765000123456)).toBe("ART-123456");
    expect(numberToSave(fields({ artikelnummer: " R-1 " }), 1765000123456)).toBe("R-1");
  });

  test("record: texts trimmed, decimals parsed, unreadable numbers none, negatives kept", () => {
    const rec = buildRecord(
      fields({
        name: "  Rohr ",
        sectionId: "5",
        mindestbestand: "-2",
        ekPreis: "1.234,5",
        vkPreis: "abc",
        gewicht: "",
        lieferant: " Vessler ",
        masse: " 2 m ",
        lagerort: " A1 ",
        notiz: "  ",
      }),
      "R-1",
      null,
    );
    expect(rec).toEqual({
      artikelnummer: "R-1",
      name: "Rohr",
      sectionId: 5,
      einheit: "Stück",
      mindestbestand: -2,
      lagerort: "A1",
      ekPreis: 1234.5,
      vkPreis: null,
      lieferant: "Vessler",
      gewicht: null,
      masse: "2 m",
      bild: null,
      notiz: "",
    });
    expect(rec).not.toHaveProperty("menge");
  });

  test.each<[string, number]>([
    ["", 0],
    ["0", 0],
    ["-3", -3],
    ["1,23456", 1.23456],
    ["viel", 0],
  ])("start stock %j is %d", (text, expected) => {
    expect(startStock(fields({ anfangsbestand: text }))).toBe(expected);
  });
});

describe("duplicate numbers", () => {
  const articles = [
    { id: 1, artikelnummer: "R-1001" },
    { id: 2, artikelnummer: "K-7" },
  ];
  test.each<[string, string, number | undefined, boolean]>([
    ["new, same number in other case", "r-1001", undefined, true],
    ["new, free number", "R-1002", undefined, false],
    ["edit, only the case of its own number changes", "r-1001", 1, false],
    ["edit, number of another article in other case", "k-7", 1, true],
  ])("%s", (_what, nr, editId, taken) => {
    expect(isNumberTaken(articles, nr, editId)).toBe(taken);
  });
});
