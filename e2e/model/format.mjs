// The check's own small implementation of the German display formats, the
// number reader and the rounding, written from the rules the pages follow and
// kept apart from the app's code, so a fault there shows as a difference here.

export const NBSP = "\u00a0";
export const TIME_ZONE = "Europe/Berlin";

/** x to three decimals, halves towards positive infinity, on the double product. */
export function round3(x) {
  return Math.round(x * 1000) / 1000;
}

// The shortest decimal text of |x| as [integer digits, fraction digits].
function decimalParts(x) {
  const text = Math.abs(x).toString();
  const [mantissa, exp = "0"] = text.split("e");
  const [whole, part = ""] = mantissa.split(".");
  const digits = whole + part;
  const point = whole.length + Number(exp);
  if (point <= 0) return ["0", "0".repeat(-point) + digits];
  if (point >= digits.length) return [digits + "0".repeat(point - digits.length), ""];
  return [digits.slice(0, point), digits.slice(point)];
}

// Rounds the decimal parts half away from zero to `places` fraction digits.
function roundParts([int, frac], places) {
  if (frac.length <= places) return [int, frac];
  const up = frac.charCodeAt(places) >= 53; // "5"
  let kept = BigInt(int + frac.slice(0, places));
  if (up) kept += 1n;
  const s = kept.toString().padStart(places + 1, "0");
  return [s.slice(0, s.length - places), s.slice(s.length - places)];
}

function german(negative, [int, frac]) {
  const grouped = BigInt(int).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ".");
  return (negative ? "-" : "") + grouped + (frac ? "," + frac : "");
}

const isNegative = (x) => x < 0 || Object.is(x, -0);

/** At most three decimals, no trailing zeros, "." grouping, "," decimals. */
export function formatNumber(x) {
  const [int, frac] = roundParts(decimalParts(x), 3);
  return german(isNegative(x), [int, frac.replace(/0+$/, "")]);
}

/** Exactly two decimals, then a no-break space and "€". */
export function formatMoney(x) {
  const [int, frac] = roundParts(decimalParts(x), 2);
  return german(isNegative(x), [int, frac.padEnd(2, "0")]) + NBSP + "€";
}

const dateTimeFormat = new Intl.DateTimeFormat("de-DE", {
  timeZone: TIME_ZONE,
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});

/** "DD.MM.YYYY, HH:MM" in the shop's local time; seconds cut off. */
export function formatDateTime(value) {
  const parts = Object.fromEntries(dateTimeFormat.formatToParts(new Date(value)).map((p) => [p.type, p.value]));
  return `${parts.day}.${parts.month}.${parts.year}, ${parts.hour}:${parts.minute}`;
}

/** The instant of local midnight that begins the day `ms` lies in. */
export function localMidnight(ms) {
  const parts = Object.fromEntries(dateTimeFormat.formatToParts(new Date(ms)).map((p) => [p.type, p.value]));
  const utcMidnight = Date.UTC(Number(parts.year), Number(parts.month) - 1, Number(parts.day));
  // The zone is one or two hours ahead of UTC; take the offset that lands on 00:00 of that day.
  for (const hours of [1, 2, 0, 3]) {
    const t = utcMidnight - hours * 3600_000;
    if (formatDateTime(t) === `${parts.day}.${parts.month}.${parts.year}, 00:00`) return t;
  }
  throw new Error(`no local midnight found for ${new Date(ms).toISOString()}`);
}

const SPACE = /^[\s\u00a0\ufeff]+|[\s\u00a0\ufeff]+$/g;
const LEADING = /^[+-]?(?:Infinity|(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)/;

/** A typed number: comma means German grouping, otherwise a dot is the decimal point; null for none. */
export function parseDecimal(text) {
  let t = String(text ?? "").replace(SPACE, "");
  if (t === "") return null;
  if (t.includes(",")) t = t.replace(/\./g, "").replace(",", ".");
  const m = LEADING.exec(t);
  if (!m) return null;
  const n = Number(m[0]);
  return Number.isFinite(n) ? n : null;
}

/** The text a field shows for a stored number: a point, no grouping, no exponent. */
export function plainDecimal(x) {
  const [int, frac] = decimalParts(x);
  const negative = x < 0;
  return (negative ? "-" : "") + BigInt(int).toString() + (frac ? "." + frac : "");
}

/** A signed quantity with its unit, "+" for 0 and more; a zero change reads as 0. */
export function signedQuantity(delta, einheit) {
  const value = delta === 0 ? 0 : delta;
  return `${value >= 0 ? "+" : ""}${formatNumber(value)} ${einheit}`;
}

/** The low-stock rule: a minimum is set and the stock is at or below it. */
export function critical(a) {
  return a.mindestbestand !== null && a.mindestbestand !== undefined && a.menge <= a.mindestbestand;
}
