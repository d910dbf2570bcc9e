"use client";
// Books one withdrawal or receipt on one article. The preview mirrors the
// store's rule; the stored stock comes from bookMovement alone.

import { useState, type FormEvent } from "react";
import { errorText } from "@/shared/errorText";
import { formatNumber } from "@/shared/format";
import { Modal } from "@/shared/ui/Modal";
import { bookMovement, type Article } from "@/store";
import { bookingQuantity, canBook, previewStock, signedDelta, type Richtung } from "./bookingLogic";

export interface BookingDialogProps {
  artikel: Pick<Article, "id" | "artikelnummer" | "name" | "menge" | "einheit">;
  startRichtung: Richtung;
  onClose: () => void;
}

const SELECTED: Record<Richtung, string> = {
  entnahme: "border-bad/60 bg-bad/10 text-bad",
  zugang: "border-ok/60 bg-ok/10 text-ok",
};
const NEUTRAL = "border-line bg-bg2 text-mut hover:text-ink";

export function BookingDialog({ artikel, startRichtung, onClose }: BookingDialogProps) {
  const [richtung, setRichtung] = useState<Richtung>(startRichtung);
  const [mengeText, setMengeText] = useState("1");
  const [notiz, setNotiz] = useState("");
  const [fehler, setFehler] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const quantity = bookingQuantity(mengeText);
  const neu = previewStock(artikel.menge, richtung, quantity);

  async function submit(e: FormEvent) {
    e.preventDefault();
    if (!canBook(quantity)) {
      setFehler("Bitte eine Menge größer 0 eingeben.");
      return;
    }
    if (busy) return;
    setBusy(true);
    try {
      await bookMovement(artikel.id, signedDelta(richtung, quantity), richtung, notiz.trim());
    } catch (err) {
      setFehler(errorText(err));
      setBusy(false);
      return;
    }
    onClose();
  }

  const directionButton = (r: Richtung, text: string) => (
    <button
      type="button"
      aria-pressed={richtung === r}
      className={`flex-1 rounded-lg border px-3 py-2 text-sm font-medium transition-colors ${richtung === r ? SELECTED[r] : NEUTRAL}`}
      onClick={() => setRichtung(r)}
    >
      {text}
    </button>
  );

  return (
    <Modal titel={`Buchung: ${artikel.name}`} onClose={onClose}>
      <form onSubmit={submit} className="space-y-4">
        <p className="text-sm text-mut">
          {artikel.artikelnummer} · Aktueller Bestand:{" "}
          <span className="font-semibold text-ink">
            {formatNumber(artikel.menge)} {artikel.einheit}
          </span>
        </p>
        <div className="flex gap-2">
          {directionButton("entnahme", "\u2212 Entnahme")}
          {directionButton("zugang", "+ Zugang")}
        </div>
        <div>
          <label className="label" htmlFor="buchung-menge">
            {`Menge (${artikel.einheit})`}
          </label>
          <input
            id="buchung-menge"
            className="input text-lg"
            type="text"
            inputMode="decimal"
            autoFocus
            value={mengeText}
            onChange={(e) => setMengeText(e.target.value)}
            onFocus={(e) => e.currentTarget.select()}
          />
        </div>
        <div>
          <label className="label" htmlFor="buchung-notiz">
            Notiz (z. B. Auftragsnummer)
          </label>
          <input
            id="buchung-notiz"
            className="input"
            type="text"
            placeholder="optional"
            value={notiz}
            onChange={(e) => setNotiz(e.target.value)}
          />
        </div>
        <div className="rounded-lg border border-line bg-bg0 px-3 py-2 text-sm">
          Neuer Bestand:{" "}
          <span className={`font-bold ${richtung === "entnahme" ? "text-bad" : "text-ok"}`}>
            {formatNumber(neu)} {artikel.einheit}
          </span>
        </div>
        {fehler && <p className="text-sm text-bad">{fehler}</p>}
        <div className="flex justify-end gap-2">
          <button type="button" className="btn" onClick={onClose}>
            Abbrechen
          </button>
          <button type="submit" className="btn btn-acc" disabled={busy || !canBook(quantity)}>
            Buchen
          </button>
        </div>
      </form>
    </Modal>
  );
}
