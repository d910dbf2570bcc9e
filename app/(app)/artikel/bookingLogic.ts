// The booking dialog's arithmetic: the typed quantity, the signed change handed
// to the store and the preview of the new stock. The store decides the stock;
// the preview only mirrors its rule (clamped at 0, three decimals).

import { round3 } from "@/store";
import { parseDecimal } from "@/shared/format";

export type Richtung = "entnahme" | "zugang";

/** The typed quantity; 0 when the text holds no number. */
export function bookingQuantity(text: string): number {
  return parseDecimal(text) ?? 0;
}

export function canBook(quantity: number): boolean {
  return quantity > 0;
}

/** Change passed to the store: negative for a withdrawal, unrounded. */
export function signedDelta(richtung: Richtung, quantity: number): number {
  return richtung === "entnahme" ? -quantity : quantity;
}

export function previewStock(menge: number, richtung: Richtung, quantity: number): number {
  return richtung === "entnahme" ? round3(Math.max(0, menge - quantity)) : round3(menge + quantity);
}
