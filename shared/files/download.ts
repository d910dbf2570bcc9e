// Saving generated text as a file through the web view's download handling,
// the names of the exported files, and how an export that fails says so.

import { exportFailureText } from "@/shared/errorText";

export const CSV_MEDIA_TYPE = "text/csv;charset=utf-8";
export const JSON_MEDIA_TYPE = "application/json";

/** The UTC date of `now` as "YYYY-MM-DD". */
function utcDate(now: Date): string {
  return now.toISOString().slice(0, 10);
}

export const backupFileName = (now: Date = new Date()) => `kistenwart-sicherung-${utcDate(now)}.json`;
export const articlesCsvFileName = (now: Date = new Date()) => `kistenwart-artikel-${utcDate(now)}.csv`;
export const movementsCsvFileName = (now: Date = new Date()) => `kistenwart-bewegungen-${utcDate(now)}.csv`;

/** Hands the text (UTF-8; a leading U+FEFF becomes EF BB BF) to the web view as a download. */
export function downloadFile(content: string, fileName: string, mediaType: string): void {
  const url = URL.createObjectURL(new Blob([content], { type: mediaType }));
  try {
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    link.click();
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * Makes an export's whole text, then saves it. A failure on the way saves no
 * file (nothing is handed over before the text is complete) and is said in an
 * alert: `what` + " fehlgeschlagen: " and the cause.
 */
export async function saveExport(what: string, make: () => Promise<string>, fileName: string, mediaType: string): Promise<void> {
  try {
    downloadFile(await make(), fileName, mediaType);
  } catch (error) {
    window.alert(`${what} fehlgeschlagen: ${exportFailureText(error)}`);
  }
}
