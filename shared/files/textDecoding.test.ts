import { describe, expect, test } from "vitest";
import { decodeTextBytes, readTextFile, readUtf8File } from "./textDecoding";

const utf8 = (s: string) => new TextEncoder().encode(s);
// Windows-1252: ü = FC, Ä = C4, ß = DF, € = 80, „ = 84, “ = 93.
const cp1252 = (codes: number[]) => new Uint8Array(codes);

describe("decodeTextBytes", () => {
  test.each<[string, Uint8Array, string]>([
    ["UTF-8 without BOM", utf8("Müller;Maße €"), "Müller;Maße €"],
    ["UTF-8 with BOM drops the BOM", new Uint8Array([0xef, 0xbb, 0xbf, ...utf8("Name\r\nÄpfel")]), "Name\r\nÄpfel"],
    ["plain ASCII", utf8("Name;Menge"), "Name;Menge"],
    ["an empty file", new Uint8Array(), ""],
    ["Windows-1252 umlauts", cp1252([0x4d, 0xfc, 0x6c, 0x6c, 0x65, 0x72, 0x3b, 0xc4, 0xdf]), "Müller;Äß"],
    ["Windows-1252 euro sign and German quotes", cp1252([0x80, 0x20, 0x84, 0x78, 0x93]), "€ „x“"],
    ["UTF-8 cut off in the middle of a character is not UTF-8", new Uint8Array([...utf8("Ma"), 0xc3]), "MaÃ"],
    [
      "UTF-8 with BOM and one broken byte stays UTF-8, the byte as U+FFFD",
      new Uint8Array([0xef, 0xbb, 0xbf, ...utf8("Größe;Maß"), 0xe4, ...utf8(";Ä")]),
      "Größe;Maß\ufffd;Ä",
    ],
    ["only a BOM", new Uint8Array([0xef, 0xbb, 0xbf]), ""],
  ])("%s", (_label, bytes, text) => {
    expect(decodeTextBytes(bytes)).toBe(text);
  });
});

test("readTextFile reads a picked file's bytes the same way", async () => {
  const file = new Blob([cp1252([0x4e, 0x61, 0x6d, 0x65, 0x0a, 0x47, 0x72, 0xfc, 0xdf, 0x65])]);
  expect(await readTextFile(file)).toBe("Name\nGrüße");
});

test.each<[string, Uint8Array<ArrayBuffer>, string]>([
  ["one broken byte stays U+FFFD, every other character as written", new Uint8Array([...utf8('{"name":"Halle 1 · Regal Ä2 €"}'), 0xe4]), '{"name":"Halle 1 · Regal Ä2 €"}\ufffd'],
  ["a byte order mark is dropped", new Uint8Array([0xef, 0xbb, 0xbf, ...utf8("{}")]), "{}"],
])("readUtf8File: %s", async (_label, bytes, text) => {
  expect(await readUtf8File(new Blob([bytes]))).toBe(text);
});
