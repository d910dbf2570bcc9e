// How a dialog shows a failed store operation: "Name: message".

export function errorText(error: unknown): string {
  if (error instanceof Error || (typeof error === "object" && error !== null && "message" in error)) {
    const e = error as { name?: unknown; message?: unknown };
    return `${String(e.name ?? "Error")}: ${String(e.message ?? "")}`;
  }
  return String(error);
}

/** The bare message of a thrown value; a thrown non-error as text. */
export function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}
