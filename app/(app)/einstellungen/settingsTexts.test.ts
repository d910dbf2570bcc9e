import { describe, expect, test } from "vitest";
import { checkApiKey, connectionFailureText, csvImportFlash, KEY_PREFIX_ERROR, NO_KEY_TEXT, renameTarget } from "./settingsTexts";

describe("csvImportFlash", () => {
  test.each([
    [3, 2, "3 Artikel aus CSV importiert, 2 übersprungen (Artikelnummer existiert bereits). ✓"],
    [3, 0, "3 Artikel aus CSV importiert. ✓"],
    [0, 0, "0 Artikel aus CSV importiert. ✓"],
    [1234, 1000, "1234 Artikel aus CSV importiert, 1000 übersprungen (Artikelnummer existiert bereits). ✓"],
  ])("%i created, %i skipped", (angelegt, uebersprungen, text) => {
    expect(csvImportFlash({ angelegt, uebersprungen })).toBe(text);
  });
});

describe("renameTarget", () => {
  test.each([
    ["rohre", "Rohre", "rohre"],
    [" Platten ", "Rohre", "Platten"],
    ["Rohre ", "Rohre", null],
    ["Rohre", "Rohre", null],
    ["   ", "Rohre", null],
    [null, "Rohre", null],
  ])("answer %j for %j", (answer, current, target) => {
    expect(renameTarget(answer, current)).toBe(target);
  });
});

describe("checkApiKey", () => {
  test.each([
    ["   ", { key: "" }],
    ["  sk-ant-abc  ", { key: "sk-ant-abc" }],
    ["SK-ANT-abc", { error: KEY_PREFIX_ERROR }],
    ["abc", { error: KEY_PREFIX_ERROR }],
  ])("%j", (field, result) => {
    expect(checkApiKey(field)).toEqual(result);
  });

  test("the error names prefix and console", () => {
    expect(KEY_PREFIX_ERROR).toBe(
      'Anthropic-API-Schlüssel beginnen mit „sk-ant-…". Bitte prüfen Sie die Eingabe – Schlüssel erhalten Sie unter console.anthropic.com.',
    );
  });
});

test("connectionFailureText turns only the exact no-key message into the hint", () => {
  expect(connectionFailureText("no-key")).toBe(NO_KEY_TEXT);
  expect(connectionFailureText("API-Fehler (500)")).toBe("API-Fehler (500)");
  expect(connectionFailureText("No-Key")).toBe("No-Key");
});
