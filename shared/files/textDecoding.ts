// Text of a picked file. German spreadsheet programs save CSV in Windows-1252
// unless told otherwise, so a file that is not valid UTF-8 is read in that
// code page instead of turning its umlauts into U+FFFD.

/** UTF-8 (a leading byte order mark dropped) when the bytes are valid UTF-8, else Windows-1252. */
export function decodeTextBytes(bytes: Uint8Array): string {
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder("windows-1252").decode(bytes);
  }
}

/** The whole text of a file chosen in the file dialog. */
export async function readTextFile(file: Blob): Promise<string> {
  return decodeTextBytes(new Uint8Array(await file.arrayBuffer()));
}
