// Text of a picked file. German spreadsheet programs save CSV in Windows-1252
// unless told otherwise, so a CSV file that is not valid UTF-8 is read in that
// code page instead of turning its umlauts into U+FFFD. A file that opens with
// the UTF-8 byte order mark says what it is: one broken byte in it must not
// turn every umlaut into two characters. A backup is always UTF-8.

// Bytes 80–9F of Windows-1252; the five unassigned ones keep their C1 code points.
const CP1252_80_9F =
  "\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f" +
  "\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178";

// Own table: some engines decode "windows-1252" as Latin-1, which loses €, „ and “.
function decodeWindows1252(bytes: Uint8Array): string {
  const parts: string[] = [];
  const chunk = 8192;
  for (let start = 0; start < bytes.length; start += chunk) {
    const codes = Array.from(bytes.subarray(start, start + chunk), (b) =>
      b >= 0x80 && b <= 0x9f ? CP1252_80_9F.charCodeAt(b - 0x80) : b,
    );
    parts.push(String.fromCharCode(...codes));
  }
  return parts.join("");
}

const UTF8_BOM = [0xef, 0xbb, 0xbf];

/**
 * UTF-8 (a leading byte order mark dropped) when the bytes start with that
 * mark, broken bytes as U+FFFD; else UTF-8 when they are valid UTF-8; else Windows-1252.
 */
export function decodeTextBytes(bytes: Uint8Array): string {
  if (UTF8_BOM.every((b, i) => bytes[i] === b)) return new TextDecoder("utf-8").decode(bytes);
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return decodeWindows1252(bytes);
  }
}

/** The whole text of a CSV file chosen in the file dialog. */
export async function readTextFile(file: Blob): Promise<string> {
  return decodeTextBytes(new Uint8Array(await file.arrayBuffer()));
}

/**
 * The whole text of a file that is UTF-8 by its format (a backup): a leading
 * byte order mark dropped, each broken byte U+FFFD, never another code page.
 */
export async function readUtf8File(file: Blob): Promise<string> {
  return new TextDecoder("utf-8").decode(await file.arrayBuffer());
}
