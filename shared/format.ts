// German display formats for numbers, money and time stamps, and the tolerant
// reader for numbers the user types.
//
// Rounding works on the shortest decimal text of a number (String(x)), not on
// the binary double, so 1.005 shows as 1,01 € and 1.0005 as 1,001.

/** A parsed number, or null when the text holds none. */
export type ParsedDecimal = number | null;

interface Digits {
  negative: boolean;
  int: string; // no leading zeros except a lone "0"
  frac: string;
}

// Splits |x| into integer and fraction digits of its shortest decimal form.
function shortestDigits(x: number): Digits {
  const negative = x < 0 || Object.is(x, -0);
  const m = /^(\d+)(?:\.(\d+))?(?:e([+-]\d+))?$/.exec(String(Math.abs(x)));
  if (!m) throw new RangeError(`unexpected number text: ${String(x)}`);
  const digits = m[1] + (m[2] ?? "");
  const point = m[1].length + (m[3] ? Number(m[3]) : 0);
  let int: string;
  let frac: string;
  if (point <= 0) {
    int = "0";
    frac = "0".repeat(-point) + digits;
  } else if (point >= digits.length) {
    int = digits + "0".repeat(point - digits.length);
    frac = "";
  } else {
    int = digits.slice(0, point);
    frac = digits.slice(point);
  }
  int = int.replace(/^0+(?=\d)/, "");
  return { negative, int, frac };
}

// Adds one to a string of decimal digits.
function incrementDigits(s: string): string {
  const out = s.split("");
  for (let i = out.length - 1; i >= 0; i--) {
    if (out[i] !== "9") {
      out[i] = String(Number(out[i]) + 1);
      return out.join("");
    }
    out[i] = "0";
  }
  return "1" + out.join("");
}

// Rounds half away from zero to `places` fraction digits.
function roundDigits(d: Digits, places: number): Digits {
  if (d.frac.length <= places) return d;
  const kept = d.int + d.frac.slice(0, places);
  const rounded = d.frac[places] >= "5" ? incrementDigits(kept) : kept;
  const intLen = rounded.length - places;
  return {
    negative: d.negative,
    int: rounded.slice(0, intLen).replace(/^0+(?=\d)/, "") || "0",
    frac: rounded.slice(intLen),
  };
}

function groupThousands(int: string): string {
  return int.replace(/\B(?=(\d{3})+(?!\d))/g, ".");
}

function render(d: Digits): string {
  const frac = d.frac ? "," + d.frac : "";
  return (d.negative ? "-" : "") + groupThousands(d.int) + frac;
}

const nonFiniteNumber = new Intl.NumberFormat("de-DE");

/**
 * The shortest decimal text with a point, no grouping and never an exponent,
 * as a field takes it back: 2.5 → "2.5", 1e-7 → "0.0000001", -0 → "0".
 */
export function plainDecimal(x: number): string {
  if (!Number.isFinite(x)) return String(x);
  const d = shortestDigits(x + 0);
  return (d.negative ? "-" : "") + d.int + (d.frac ? "." + d.frac : "");
}

/** German number, at most three decimals, trailing zeros dropped: 1234.5 → "1.234,5". */
export function formatNumber(x: number): string {
  if (!Number.isFinite(x)) return nonFiniteNumber.format(x);
  const d = roundDigits(shortestDigits(x), 3);
  return render({ ...d, frac: d.frac.replace(/0+$/, "") });
}

/** German euro amount, exactly two decimals, no-break space before "€": 1234.5 → "1.234,50 €". */
export function formatMoney(x: number): string {
  const d = Number.isFinite(x) ? roundDigits(shortestDigits(x), 2) : null;
  const text = d ? render({ ...d, frac: d.frac.padEnd(2, "0") }) : nonFiniteNumber.format(x);
  return `${text}\u00a0€`;
}

const pad2 = (n: number) => String(n).padStart(2, "0");

/** Local time as "DD.MM.YYYY, HH:MM"; seconds are cut off. */
export function formatDateTime(value: Date | string | number): string {
  const t = new Date(value instanceof Date ? value.getTime() : value);
  if (Number.isNaN(t.getTime())) throw new RangeError("Invalid time value");
  const year = t.getFullYear();
  const yearText = year >= 0 ? String(year).padStart(4, "0") : String(year);
  return `${pad2(t.getDate())}.${pad2(t.getMonth() + 1)}.${yearText}, ${pad2(t.getHours())}:${pad2(t.getMinutes())}`;
}

const LEADING_DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;

/**
 * Reads the leading number of a typed text. With a comma present, dots are
 * thousands separators and the first comma is the decimal point; otherwise a
 * dot is the decimal point. Null when no finite number leads the text.
 */
export function parseDecimal(text: string): ParsedDecimal {
  let s = text.trim();
  if (s === "") return null;
  if (s.includes(",")) s = s.replace(/\./g, "").replace(",", ".");
  const m = LEADING_DECIMAL.exec(s);
  if (!m) return null;
  const n = Number(m[0]);
  return Number.isFinite(n) ? n : null;
}

/** The long German date of the local day: "Montag, 14. Dezember 2026". */
export function formatFullDate(d: Date): string {
  // Made per call: a formatter kept from module load would keep that moment's time zone.
  return new Intl.DateTimeFormat("de-DE", { dateStyle: "full" }).format(d);
}
