// The booking dialog's arithmetic: the typed quantity, the signed change handed
// to the store and the preview of the new stock. The store decides the stock;
// the preview applies the store's own rule to the record the dialog holds.

import { stockAfterBooking } from "@/store";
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
  return stockAfterBooking(menge, signedDelta(richtung, quantity));
}
