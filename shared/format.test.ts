process.env.TZ = "Europe/Berlin";

import { describe, expect, test } from "vitest";
import { formatDateTime, formatFullDate, formatMoney, formatNumber, parseDecimal, plainDecimal } from "./format";

const NBSP = "\u00a0";

describe("formatNumber", () => {
  test.each([
    [2, "2"],
    [1.5, "1,5"],
    [1234, "1.234"],
    [999, "999"],
    [12345678.9, "12.345.678,9"],
    [-1234.5, "-1.234,5"],
    [1.0005, "1,001"], // binary double is below the half; the decimal text is not
    [0.1 + 0.2, "0,3"],
    [0.0004, "0"],
    [0.0005, "0,001"],
    [-0.0005, "-0,001"],
    [-0.0004, "-0"],
    [-0, "-0"],
    [0, "0"],
    [9.9995, "10"],
    [999.9995, "1.000"],
    [1.2, "1,2"],
    [1e-7, "0"],
    [1e21, "1.000.000.000.000.000.000.000"],
    [123456.7894, "123.456,789"],
  ])("%s → %s", (x, expected) => {
    expect(formatNumber(x)).toBe(expected);
  });

  test("uses the ASCII hyphen as minus sign", () => {
    expect(formatNumber(-3).charCodeAt(0)).toBe(0x2d);
  });
});

describe("formatMoney", () => {
  test.each([
    [1234.5, "1.234,50"],
    [-3, "-3,00"],
    [0, "0,00"],
    [1.005, "1,01"],
    [2.675, "2,68"],
    [-0.004, "-0,00"],
    [0.994, "0,99"],
    [0.995, "1,00"],
    [4111, "4.111,00"],
    [1234567.891, "1.234.567,89"],
  ])("%s → %s €", (x, expected) => {
    expect(formatMoney(x)).toBe(`${expected}${NBSP}€`);
  });

  test("puts a no-break space, not a blank, before the euro sign", () => {
    expect(formatMoney(1)).not.toContain(" ");
    expect(formatMoney(1).at(-2)).toBe(NBSP);
  });
});

describe("formatDateTime", () => {
  test.each<[string, Date | string | number, string]>([
    ["a local date value", new Date(2026, 2, 5, 9, 7, 59), "05.03.2026, 09:07"],
    ["local midnight", new Date(2026, 0, 1, 0, 0, 0), "01.01.2026, 00:00"],
    ["ISO text late in the UTC day (next day in Berlin)", "2026-12-14T23:30:00Z", "15.12.2026, 00:30"],
    ["milliseconds since 1970", Date.UTC(2026, 6, 1, 12, 0), "01.07.2026, 14:00"], // summer time
    ["seconds just before the next minute", "2026-03-05T08:07:59.999Z", "05.03.2026, 09:07"],
  ])("%s", (_label, value, expected) => {
    expect(formatDateTime(value)).toBe(expected);
  });

  test("fails with a range error for an invalid time", () => {
    expect(() => formatDateTime("kein Datum")).toThrow(RangeError);
  });
});

describe("formatFullDate", () => {
  test.each([
    [new Date(2026, 11, 14, 0, 0), "Montag, 14. Dezember 2026"],
    [new Date(2026, 2, 5, 23, 59), "Donnerstag, 5. März 2026"],
  ])("%s → %s", (date, want) => {
    expect(formatFullDate(date)).toBe(want);
  });
});

describe("parseDecimal", () => {
  test.each<[string, number | null]>([
    ["12,5", 12.5],
    ["1.234,56", 1234.56],
    ["1.234", 1.234],
    ["1,234.5", 1.2345],
    ["1,5,3", 1.5],
    ["  -3,5 kg", -3.5],
    ["+7", 7],
    [",5", 0.5],
    ["5,", 5],
    ["1e3", 1000],
    ["1,5e2", 150],
    ["2E-2", 0.02],
    ["1e", 1],
    ["1e+", 1],
    ["1 234,5", 1],
    ["0x1A", 0],
    [" 1.234,5 ", 1234.5],
    ["\u00a0\ufeff\t4,2\n", 4.2],
    ["abc", null],
    ["", null],
    ["   ", null],
    [",", null],
    ["-", null],
    [".", null],
    ["Infinity", null],
    ["-Infinity", null],
    ["1e400", null],
    ["\u22125", null],
    ["kg 5", null],
  ])("%j → %s", (text, expected) => {
    expect(parseDecimal(text)).toBe(expected);
  });

  test("reads -0 as negative zero, which formatNumber shows with its sign", () => {
    const v = parseDecimal("-0");
    expect(Object.is(v, -0)).toBe(true);
    expect(formatNumber(v as number)).toBe("-0");
  });
});

describe("plainDecimal", () => {
  test.each<[number, string]>([
    [6, "6"],
    [28, "28"],
    [2.5, "2.5"],
    [-0.75, "-0.75"],
    [0.001, "0.001"],
    [0, "0"],
    [-0, "0"],
    [1234567.5, "1234567.5"],
    [1e-7, "0.0000001"],
    [1.5e-9, "0.0000000015"],
    [-2.5e-7, "-0.00000025"],
    [1e21, "1000000000000000000000"],
    [1.25e22, "12500000000000000000000"],
  ])("%s → %s, and reads back as the same number", (x, text) => {
    expect(plainDecimal(x)).toBe(text);
    expect(parseDecimal(text)).toBe(x + 0);
  });
});
