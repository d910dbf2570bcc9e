import { describe, expect, test } from "vitest";
import { InexactNumber, isExactNumberToken, parseExactJson } from "./exactJson";

describe("isExactNumberToken", () => {
  test.each([
    ["9007199254740992", true],
    ["9007199254740993", false],
    ["-9007199254740993", false],
    ["4503599627370497", true],
    ["18446744073709551616", true],
    ["18446744073709551617", false],
    ["0.1", true],
    ["0.30000000000000004", true],
    ["0.30000000000000000001", false],
    ["1.50000000000000000000", true],
    ["9007199254740993e0", false],
    ["90071992547409930e-1", false],
    ["1E+21", true],
    ["1e400", false],
    ["1e-400", false],
    ["-0", true],
    ["0.0e10", true],
    ["123456789012345", true],
  ])("%s → %s", (token, exact) => {
    expect(isExactNumberToken(token)).toBe(exact);
  });
});

describe("parseExactJson", () => {
  test("a number that reads as its neighbour comes back with the file's text; everything else as JSON.parse gives it", () => {
    const text = '{"a":[9007199254740992, 9007199254740993],"b":{"c":-1e400,"s":"9007199254740993 \\" 12345678901234567"},"d":0.5}';
    expect(parseExactJson(text)).toEqual({
      a: [9007199254740992, new InexactNumber("9007199254740993")],
      b: { c: new InexactNumber("-1e400"), s: '9007199254740993 " 12345678901234567' },
      d: 0.5,
    });
  });

  test("text that is no JSON raises the parser's error", () => {
    expect(() => parseExactJson("{")).toThrow(SyntaxError);
  });
});
