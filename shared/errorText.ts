// How pages show a failed store operation: a dialog shows "Name: message" for
// the store's own (German) errors; an error of the database engine never
// shows its English text, and a full disk is named as such.

export const FULL_DISK_TEXT = "Der Speicher ist voll – die Änderung wurde nicht gespeichert.";

type ErrorLike = { name?: unknown; message?: unknown; inner?: unknown; cause?: unknown; failures?: unknown };

const asErrorLike = (error: unknown): ErrorLike | null =>
  typeof error === "object" && error !== null ? (error as ErrorLike) : null;

/**
 * The write failed because the disk or the storage quota is full: only where
 * the engine says so, a QuotaExceededError anywhere in the error's chain (a
 * transaction's abort, a bulk write's failures). An abort that names no cause
 * may have any (another window's version change, a closed connection) and
 * gets the general text.
 */
export function isFullDisk(error: unknown, depth = 0): boolean {
  const e = asErrorLike(error);
  if (e === null || depth > 8) return false;
  if (e.name === "QuotaExceededError") return true;
  const causes = [e.inner, e.cause, ...(Array.isArray(e.failures) ? e.failures : [])].filter((c) => c != null);
  return causes.some((c) => isFullDisk(c, depth + 1));
}

// The store's own errors are plain errors with German messages; any other
// name is the engine's (or a fault's), whose English text must not show.
const isOwnError = (e: ErrorLike) => e.name === "Error" || e.name === undefined;

/** The German text of a failed write, without the error's name. */
export function writeFailureText(error: unknown): string {
  if (isFullDisk(error)) return FULL_DISK_TEXT;
  const e = asErrorLike(error);
  if (e === null) return String(error);
  if (isOwnError(e)) return String(e.message ?? "");
  return `Die Änderung wurde nicht gespeichert (${String(e.name)}).`;
}

/**
 * The German text of an export that failed: the store's own message, a full
 * disk, or else the engine's error by name.
 */
export function exportFailureText(error: unknown): string {
  if (isFullDisk(error)) return "Der Speicher ist voll.";
  const e = asErrorLike(error);
  if (e === null) return String(error);
  if (isOwnError(e)) return String(e.message ?? "");
  return `Die Datei konnte nicht erstellt werden (${String(e.name)}).`;
}

/** How a dialog shows a failed store operation: "Name: message" for the store's own errors. */
export function errorText(error: unknown): string {
  const e = asErrorLike(error);
  if (e === null || !(error instanceof Error || "message" in e)) return String(error);
  if (isFullDisk(error) || !isOwnError(e)) return writeFailureText(error);
  return `${String(e.name ?? "Error")}: ${String(e.message ?? "")}`;
}

/** A file's own text inside a message: a long one is cut, so the message stays readable. */
export function fileTextInMessage(text: string, max = 40): string {
  return text.length <= max ? text : `${text.slice(0, max)}… (${text.length} Zeichen)`;
}

/** The bare message of a thrown value; a thrown non-error as text. */
export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
