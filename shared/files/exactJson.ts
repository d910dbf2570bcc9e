// Reading JSON whose numbers mean what the file says. A number that double
// precision reads as another one (9007199254740993 reads as …992) comes back
// as an `InexactNumber` holding the file's own text, so a reader can refuse it
// by name instead of keeping a neighbour. Engine-independent: the number
// tokens are found by a scan of the text, not through the parser.

/** A number the file holds that no double equals; `text` is as written. */
export class InexactNumber {
  constructor(readonly text: string) {}
}

// A string (skipped whole) or a number token; in valid JSON nothing else starts with "-" or a digit.
const TOKENS = /"[^"\\]*(?:\\[\s\S][^"\\]*)*"|-?\d[\d.eE+-]*/g;
const DECIMAL = /^(-?)(\d+)(?:\.(\d+))?(?:[eE]([+-]?\d+))?$/;

// The number a decimal text names: sign, digits without outer zeros, exponent.
function decimal(text: string): { sign: string; digits: string; exp: number } | null {
  const m = DECIMAL.exec(text);
  if (m === null) return null;
  const frac = m[3] ?? "";
  const all = (m[2] + frac).replace(/^0+/, "");
  const digits = all.replace(/0+$/, "");
  if (digits === "") return { sign: "", digits: "0", exp: 0 };
  return { sign: m[1], digits, exp: Number(m[4] ?? 0) - frac.length + (all.length - digits.length) };
}

/** Whether the double a JSON number token reads as is the number the token names. */
export function isExactNumberToken(token: string): boolean {
  // Up to 15 digits without exponent always read back as written.
  if (token.length <= 15 && !/[eE]/.test(token)) return true;
  const value = Number(token);
  const written = decimal(token);
  if (!Number.isFinite(value) || written === null) return false;
  // A whole number is held exactly or not at all (2^64 is, 2^53 + 1 is not).
  if (written.exp >= 0) {
    return Number.isInteger(value) && BigInt(value) === BigInt(`${written.sign}${written.digits}${"0".repeat(written.exp)}`);
  }
  // A fraction is held as the double nearest to it: it must read back as written,
  // the double's shortest text (the engine's own) naming the same number.
  const read = decimal(String(value));
  return read !== null && read.sign === written.sign && read.digits === written.digits && read.exp === written.exp;
}

/**
 * Parses JSON text; a number token that does not read back as written becomes
 * an `InexactNumber`. A text that is no JSON raises the parser's error.
 */
export function parseExactJson(text: string): unknown {
  const value: unknown = JSON.parse(text);
  const inexact: { at: number; token: string }[] = [];
  for (const m of text.matchAll(TOKENS)) {
    if (m[0][0] !== '"' && !isExactNumberToken(m[0])) inexact.push({ at: m.index, token: m[0] });
  }
  if (inexact.length === 0) return value;

  // Each such token is parsed again as a marked text, and the marked texts turn into InexactNumbers.
  let mark = `\u0000${Math.random().toString(36).slice(2)}:`;
  while (text.includes(mark.slice(1))) mark += "x";
  const parts: string[] = [];
  let from = 0;
  inexact.forEach(({ at, token }, i) => {
    parts.push(text.slice(from, at), JSON.stringify(mark + i));
    from = at + token.length;
  });
  parts.push(text.slice(from));
  return JSON.parse(parts.join(""), (_key, v: unknown) =>
    typeof v === "string" && v.startsWith(mark) ? new InexactNumber(inexact[Number(v.slice(mark.length))].token) : v,
  );
}
