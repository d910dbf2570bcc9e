import { describe, expect, test } from "vitest";
import { csvDocument, csvField, csvNumber, readCsvLines, readCsvRecords } from "./csv";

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
    ["a quote inside a field is an ordinary character", 'ab"c;d"ef;g', [['ab"c', 'd"ef', "g"]]],
    ["a quote opens a field after leading blanks", '  "a;b"  ;c', [["a;b", "c"]]],
    ["text after a closing quote stays in the field, a later quote is ordinary", '"a;b"c"d;e', [['a;bc"d', "e"]]],
    [
      "inch marks in the middle of fields do not swallow the following lines",
      'Artikelnummer;Name;Menge\nA-1;Muffe 1/2";3\nA-2;Rohr;4\nA-3;Muffe 3/4";5\nA-4;Schelle;6',
      [["Artikelnummer", "Name", "Menge"], ["A-1", 'Muffe 1/2"', "3"], ["A-2", "Rohr", "4"], ["A-3", 'Muffe 3/4"', "5"], ["A-4", "Schelle", "6"]],
    ],
    ["an inch mark before a quoted line feed", 'Rohr 1";"zwei\nZeilen";x\r\ny', [['Rohr 1"', "zwei\nZeilen", "x"], ["y"]]],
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

test("readCsvLines names the line each record begins on, quoted line feeds and blank lines counted", () => {
  const text = '\uFEFFName;Notiz\r\nA;"zwei\r\nZeilen"\r\n\r\nB;x\nC;"drei\n\nZeilen"\nD';
  expect(readCsvLines(text).map((r) => [r.line, r.fields[0]])).toEqual([[1, "Name"], [2, "A"], [5, "B"], [6, "C"], [9, "D"]]);
});
