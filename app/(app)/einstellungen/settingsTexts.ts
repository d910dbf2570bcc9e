// The settings page's texts and the small decisions behind them: the section
// alerts, what a rename answer means, the key check and the flash after an import.

import type { CsvImportResult } from "@/store";

/** The AI vendor's published key prefix and the host of its web console. */
export const API_KEY_PREFIX = "sk-ant-";
export const CONSOLE_HOST = "console.anthropic.com";

export const sectionExistsText = (name: string) => `Die Sektion "${name}" existiert bereits.`;

export const sectionNotEmptyText = (name: string, count: number) =>
  `Die Sektion "${name}" enthält noch ${count} Artikel. Bitte verschiebe die Artikel zuerst (Artikel bearbeiten → andere Sektion wählen).`;

export const confirmDeleteSectionText = (name: string) => `Sektion "${name}" löschen?`;

/** The new name a prompt answer asks for, or null when nothing is to change. */
export function renameTarget(answer: string | null, current: string): string | null {
  const trimmed = answer?.trim() ?? "";
  return trimmed !== "" && trimmed !== current ? trimmed : null;
}

export const csvImportFlash = ({ angelegt, uebersprungen }: CsvImportResult) =>
  `${angelegt} Artikel aus CSV importiert` +
  (uebersprungen > 0 ? `, ${uebersprungen} übersprungen (Artikelnummer existiert bereits)` : "") +
  ". ✓";

export const KEY_PREFIX_ERROR =
  `Anthropic-API-Schlüssel beginnen mit „${API_KEY_PREFIX}…". ` +
  `Bitte prüfen Sie die Eingabe – Schlüssel erhalten Sie unter ${CONSOLE_HOST}.`;

/** The key to store ("" removes it), or the error when it lacks the vendor's prefix. */
export function checkApiKey(field: string): { key: string } | { error: string } {
  const key = field.trim();
  if (key !== "" && !key.startsWith(API_KEY_PREFIX)) return { error: KEY_PREFIX_ERROR };
  return { key };
}

export const NO_KEY_TEXT =
  "Kein Schlüssel gefunden – bitte erst speichern (oder ANTHROPIC_API_KEY am Server setzen).";

export const connectionFailureText = (message: string) => (message === "no-key" ? NO_KEY_TEXT : message);
