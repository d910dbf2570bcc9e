// Reading a tool call's input. The model's input is outside input: a value of
// the wrong kind is refused here with a German message naming the input, before
// anything is written, so no stock, minimum or price that is not a finite
// number within the store's exact range reaches the store.

import { MAX_QUANTITY } from "@/store";

export class ToolInputError extends Error {}

export type ToolInput = Readonly<Record<string, unknown>>;

/** The input object as received; anything else counts as an input without fields. */
export function asToolInput(input: unknown): ToolInput {
  return typeof input === "object" && input !== null && !Array.isArray(input) ? (input as ToolInput) : {};
}

// A missing input and an input of null are treated alike.
function present(input: ToolInput, key: string): unknown {
  return Object.hasOwn(input, key) ? (input[key] ?? undefined) : undefined;
}

const missing = (key: string) => new ToolInputError(`Fehlende Eingabe "${key}".`);

export function optionalText(input: ToolInput, key: string): string | undefined {
  const v = present(input, key);
  if (v === undefined || typeof v === "string") return v;
  throw new ToolInputError(`Ungültige Eingabe "${key}": erwartet wird ein Text.`);
}

export function requiredText(input: ToolInput, key: string): string {
  const v = optionalText(input, key);
  if (v === undefined) throw missing(key);
  return v;
}

export function optionalNumber(input: ToolInput, key: string): number | undefined {
  const v = present(input, key);
  if (v === undefined) return undefined;
  if (typeof v !== "number" || !Number.isFinite(v)) {
    throw new ToolInputError(`Ungültige Eingabe "${key}": erwartet wird eine endliche Zahl.`);
  }
  if (Math.abs(v) > MAX_QUANTITY) throw new ToolInputError(`Ungültige Eingabe "${key}": die Zahl ist zu groß.`);
  return v;
}

export function requiredNumber(input: ToolInput, key: string): number {
  const v = optionalNumber(input, key);
  if (v === undefined) throw missing(key);
  return v;
}
