import Dexie from "dexie";
import { describe, expect, test } from "vitest";
import { errorText, exportFailureText, FULL_DISK_TEXT, writeFailureText } from "./errorText";

const dom = (name: string, message = "engine text") => new DOMException(message, name);
const quota = dom("QuotaExceededError", "The quota has been exceeded.");

describe("failed writes in German", () => {
  test.each<[string, unknown, string, string]>([
    ["a quota error", quota, FULL_DISK_TEXT, FULL_DISK_TEXT],
    ["Dexie's quota error", new Dexie.QuotaExceededError("quota"), FULL_DISK_TEXT, FULL_DISK_TEXT],
    ["a transaction abort caused by the quota", new Dexie.AbortError("Transaction aborted", quota), FULL_DISK_TEXT, FULL_DISK_TEXT],
    // An abort without a quota error may have any cause: no full disk is claimed.
    ["a transaction abort that names no cause", new Dexie.AbortError("Transaction aborted"),
      "Die Änderung wurde nicht gespeichert (AbortError).", "Die Änderung wurde nicht gespeichert (AbortError)."],
    ["an engine abort without Dexie", dom("AbortError"),
      "Die Änderung wurde nicht gespeichert (AbortError).", "Die Änderung wurde nicht gespeichert (AbortError)."],
    ["an abort whose inner abort holds the quota", new Dexie.AbortError("Transaction aborted", new Dexie.AbortError("aborted", quota)), FULL_DISK_TEXT, FULL_DISK_TEXT],
    ["an abort caused by a closed connection", new Dexie.AbortError("Transaction aborted", new Dexie.DatabaseClosedError("Database has been closed")),
      "Die Änderung wurde nicht gespeichert (AbortError).", "Die Änderung wurde nicht gespeichert (AbortError)."],
    ["a bulk write whose failures hold the quota", new Dexie.BulkError("1 of 2 failed", [quota]), FULL_DISK_TEXT, FULL_DISK_TEXT],
    ["a transaction abort caused by a constraint", new Dexie.AbortError("Transaction aborted", dom("ConstraintError")),
      "Die Änderung wurde nicht gespeichert (AbortError).", "Die Änderung wurde nicht gespeichert (AbortError)."],
    ["another engine error", dom("UnknownError", "Failed to put record"),
      "Die Änderung wurde nicht gespeichert (UnknownError).", "Die Änderung wurde nicht gespeichert (UnknownError)."],
    ["the store's own error", new Error("Artikel nicht gefunden"), "Artikel nicht gefunden", "Error: Artikel nicht gefunden"],
    ["a thrown text", "kaputt", "kaputt", "kaputt"],
  ])("%s", (_label, error, bare, dialog) => {
    expect(writeFailureText(error)).toBe(bare);
    expect(errorText(error)).toBe(dialog);
  });
});

test.each<[string, unknown, string]>([
  ["a photo the engine no longer finds", dom("NotFoundError", "The object can not be found here."), "Die Datei konnte nicht erstellt werden (NotFoundError)."],
  ["a text too long for the engine", new RangeError("Invalid string length"), "Die Datei konnte nicht erstellt werden (RangeError)."],
  ["a full disk", quota, "Der Speicher ist voll."],
  ["the store's own error", new Error("Artikel nicht gefunden"), "Artikel nicht gefunden"],
])("a failed export names its cause in German: %s", (_label, error, text) => {
  expect(exportFailureText(error)).toBe(text);
});
