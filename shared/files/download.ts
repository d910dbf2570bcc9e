// Saving generated text as a file through the web view's download handling,
// and the names of the exported files.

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
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.click();
  URL.revokeObjectURL(url);
}
