import { describe, expect, test } from "vitest";
import { csvDocument, csvField, csvNumber, readCsvRecords } from "./csv";

describe("csvNumber", () => {
  test.each<[number | null, string]>([
    [4.9, "4,9"],
    [42, "42"],
    [-6, "-6"],
    [1234.5, "1234,5"],
    [0.5, "0,5"],
    [0.000001, "0,000001"],
    [1e-7, "1e-7"],
    [1.5e-7, "1,5e-7"],
    [1e21, "1e+21"],
    [123456789012345680000, "123456789012345680000"],
    [0.1 + 0.2, "0,30000000000000004"],
    [-0, "0"],
    [null, ""],
  ])("%s → %j", (x, text) => {
    expect(csvNumber(x)).toBe(text);
  });
});

describe("csvField", () => {
  test.each([
    ["plain", "plain"],
    ["", ""],
    ["  leading and trailing  ", "  leading and trailing  "],
    ["a;b", '"a;b"'],
    ['Zoll 3"', '"Zoll 3"""'],
    ['""', '""""""'],
    ["zwei\nZeilen", '"zwei\nZeilen"'],
    ["Windows\r\nZeile", '"Windows\r\nZeile"'],
    ["nur\rWagenrücklauf", "nur\rWagenrücklauf"],
    ["Komma, Tab\t", "Komma, Tab\t"],
  ])("%j → %j", (value, written) => {
    expect(csvField(value)).toBe(written);
  });
});

describe("csvDocument", () => {
  test("BOM, CR LF between lines, none after the last, fields quoted where needed", () => {
    expect(csvDocument("A;B", [["1", "x;y"], ["", "z"]])).toBe('\uFEFFA;B\r\n1;"x;y"\r\n;z');
  });

  test("header only: no line end", () => {
    expect(csvDocument("A;B", [])).toBe("\uFEFFA;B");
  });
});

describe("readCsvRecords", () => {
  test.each<[string, string, string[][]]>([
    ["fields split at ; only", "a;b,c\tx;;d", [["a", "b,c\tx", "", "d"]]],
    ["quotes around a field are dropped", '"a";"b;c"', [["a", "b;c"]]],
    ["doubled quotes inside quotes give one", '"Zoll 3""";x', [['Zoll 3"', "x"]]],
    ["quotes may open and close inside a field", 'ab"c;d"ef;g', [["abc;def", "g"]]],
    ["an empty quoted field", '"";x', [["", "x"]]],
    ["fields are trimmed, also inside the quotes", ' a ;"  b  "; ', [["a", "b", ""]]],
    ["CR LF and LF both end a line", "a;b\r\nc;d\ne", [["a", "b"], ["c", "d"], ["e"]]],
    ["blank and white-space lines are dropped anywhere", "\n a\r\n\t \r\n\u00a0\u2003\n\uFEFF\nb\n\n", [["a"], ["b"]]],
    ["one leading BOM is dropped", "\uFEFFName\nx", [["Name"], ["x"]]],
    ["a line of separators gives empty fields", ";;;", [["", "", "", ""]]],
    ["a bare carriage return does not end a line", "a\rb;c", [["a\rb", "c"]]],
    ["a quoted line feed stays in the field", 'a;"zwei\nZeilen";b\r\nc', [["a", "zwei\nZeilen", "b"], ["c"]]],
    ["a quoted CR LF stays in the field", '"x\r\ny";z', [["x\r\ny", "z"]]],
    ["a quoted field that spans a blank line", '"a\n\nb"\nc', [["a\n\nb"], ["c"]]],
    [
      "an unterminated quote ends its field at its line end and reading goes on",
      'a;"offen\nb;c\r\nd',
      [["a", "offen"], ["b", "c"], ["d"]],
    ],
    ["an unterminated quote on the last line", 'a\nb;"c;d', [["a"], ["b", "c;d"]]],
  ])("%s", (_label, text, records) => {
    expect(readCsvRecords(text)).toEqual(records);
  });
});
