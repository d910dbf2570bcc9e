import { beforeEach, describe, expect, test } from "vitest";
import { type Movement } from "@/store";
import { getDb, resetDbForTests } from "@/store/db";
import { buildMovementsCsv, exportMovementsCsv, MOVEMENTS_CSV_HEADER } from "./movementsCsv";

beforeEach(resetDbForTests);

function movement(p: Partial<Movement>): Movement {
  return {
    id: 1, articleId: 1, label: "R-1001 · Rohr", einheit: "m", delta: 1, neuerBestand: 1, typ: "zugang",
    notiz: "", von: "", createdAt: new Date(2026, 11, 14, 9, 5, 59), ...p,
  };
}

describe("buildMovementsCsv", () => {
  test("one line per movement: local time, label, kind label, numbers, booking person, quoted note", () => {
    const text = buildMovementsCsv([
      movement({ delta: -6, neuerBestand: 4, typ: "entnahme", von: "Jana", notiz: 'Baustelle "Nord"; Halle 2' }),
      movement({ delta: 0.5, neuerBestand: 4.5, typ: "korrektur", von: undefined as unknown as string, notiz: "a\nb" }),
      movement({ typ: "neu", createdAt: new Date(2026, 0, 2, 23, 0) }),
      movement({ typ: "inventur" }),
      movement({ typ: "import" }),
    ]);
    expect(text.startsWith("\uFEFF")).toBe(true);
    expect(text.slice(1).split("\r\n")).toEqual([
      MOVEMENTS_CSV_HEADER,
      '14.12.2026, 09:05;R-1001 · Rohr;Entnahme;-6;m;4;Jana;"Baustelle ""Nord""; Halle 2"',
      '14.12.2026, 09:05;R-1001 · Rohr;Korrektur;0,5;m;4,5;;"a\nb"',
      "02.01.2026, 23:00;R-1001 · Rohr;Neu angelegt;1;m;1;;",
      "14.12.2026, 09:05;R-1001 · Rohr;Inventur;1;m;1;;",
      "14.12.2026, 09:05;R-1001 · Rohr;Import;1;m;1;;",
    ]);
  });
});

test("exportMovementsCsv writes every movement newest first, equal times by descending id", async () => {
  const t = (h: number) => new Date(2026, 11, 14, h, 0);
  await getDb().movements.bulkAdd([
    movement({ id: 1, notiz: "a", createdAt: t(8) }),
    movement({ id: 2, notiz: "b", createdAt: t(10) }),
    movement({ id: 3, notiz: "c", createdAt: t(8) }),
    movement({ id: 4, notiz: "d", createdAt: t(9) }),
  ]);
  const notes = (await exportMovementsCsv()).split("\r\n").slice(1).map((line) => line.split(";").at(-1));
  expect(notes).toEqual(["b", "d", "c", "a"]);
});
