"use client";
// The reorder suggestions as an editable order: quantities, ticks, the net
// order value and one printed purchase order per supplier. Writes nothing.

import { Printer, RefreshCw, ShoppingCart, TriangleAlert } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { formatMoney, formatNumber } from "@/shared/format";
import { printPurchaseOrders } from "@/shared/print/purchaseOrders";
import { rowWindow } from "@/shared/rowWindow";
import { useTableViewport } from "@/shared/ui/useTableViewport";
import { liveReorderSuggestions, type ReorderSuggestion } from "@/store";
import {
  applySuggestions,
  coverageBand,
  orderPositions,
  orderValue,
  type CoverageBand,
  type PurchasingState,
} from "./purchasingLogic";

// Loading this page's own document starts the reads at once, while the frame
// still hydrates: they are most of the time to the first list. (A link to the
// page that merely loads this module elsewhere starts nothing.)
if (typeof window !== "undefined" && window.location.pathname === "/einkauf") liveReorderSuggestions().prepare();

const BAND_CLASS: Record<CoverageBand, string> = {
  bad: "font-semibold text-bad",
  warn: "font-semibold text-warn",
  plain: "",
  none: "text-mut",
};

export function PurchasingPage() {
  const [state, setState] = useState<PurchasingState | null>(null);

  // The store computes the suggestions when the page opens and again when a
  // movement or an article is added or removed, from the records it follows;
  // each new list keeps the quantities and ticks of the articles that stay.
  useEffect(
    () =>
      liveReorderSuggestions().follow((list) =>
        setState((prev) => (prev?.suggestions === list ? prev : applySuggestions(prev, list))),
      ),
    [],
  );

  // Hundreds of suggestions at 10,000 articles: only the rows near the viewport
  // are put into the document, the rest stand in as spacers of their height.
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const view = useTableViewport(bodyRef, "tr[data-row]", 61, (state?.suggestions.length ?? 0) > 0);

  if (!state) return null;

  const positions = orderPositions(state);
  const range = rowWindow(state.suggestions.length, view.offset, view.viewport, view.rowHeight);
  const setText = (id: number, text: string) =>
    setState((s) => s && { ...s, texts: new Map(s.texts).set(id, text) });
  const setTicked = (id: number, on: boolean) =>
    setState((s) => s && { ...s, ticked: new Map(s.ticked).set(id, on) });

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h1 className="text-2xl font-bold">Einkauf</h1>
          <p className="mt-1 text-sm text-mut">
            Verbrauch aus den letzten 60 Tagen · Vorschlag füllt auf das Doppelte des Mindestbestands bzw. 30 Tage
            Verbrauch auf.
          </p>
        </div>
        <button
          type="button"
          className="btn btn-acc"
          disabled={positions.length === 0}
          // Synchronous on the click itself: the desktop window refuses a popup opened later.
          onClick={() => printPurchaseOrders(positions)}
        >
          <Printer size={15} />
          {`Bestellungen drucken (${positions.length})`}
        </button>
      </div>

      {state.suggestions.length === 0 ? (
        <div className="card flex flex-col items-center gap-3 p-10 text-center">
          <div className="flex h-12 w-12 items-center justify-center rounded-2xl bg-ok/10 text-ok">
            <ShoppingCart size={22} />
          </div>
          <p className="font-semibold">Nichts zu bestellen – alles im grünen Bereich! 👍</p>
          <p className="max-w-md text-sm text-mut">
            Sobald ein Artikel unter den Mindestbestand fällt oder der Bestand rechnerisch keine 3 Wochen mehr reicht,
            taucht er hier automatisch auf.
          </p>
        </div>
      ) : (
        <>
          <div className="card overflow-x-auto">
            <table className="w-full min-w-[780px] lg:min-w-0">
              <thead>
                <tr>
                  <th className={`th w-10 max-xl:w-8 ${CELL}`} />
                  <th className={`th w-full min-w-[12rem] max-xl:min-w-[6.5rem] ${CELL}`}>Artikel</th>
                  <th className={`th text-right whitespace-nowrap ${CELL}`}>Bestand</th>
                  <th className={`th text-right ${CELL}`}>Verbrauch / Tag</th>
                  <th className={`th text-right xl:whitespace-nowrap ${CELL}`}>
                    Reich<wbr />weite
                  </th>
                  <th className={`th min-w-[9rem] max-xl:min-w-[5.5rem] ${CELL}`}>Lieferant</th>
                  <th className={`th text-right whitespace-nowrap ${CELL}`}>EK-Preis</th>
                  <th className={`th min-w-36 text-right xl:whitespace-nowrap max-xl:min-w-24 ${CELL}`}>
                    Bestell<wbr />menge
                  </th>
                </tr>
              </thead>
              <tbody ref={bodyRef}>
                {range.first > 0 && <Spacer height={range.first * view.rowHeight} />}
                {state.suggestions.slice(range.first, range.last).map((s) => (
                  <SuggestionRow
                    key={s.artikel.id}
                    s={s}
                    text={state.texts.get(s.artikel.id) ?? ""}
                    ticked={state.ticked.get(s.artikel.id) ?? false}
                    onText={setText}
                    onTicked={setTicked}
                  />
                ))}
                {range.last < state.suggestions.length && (
                  <Spacer height={(state.suggestions.length - range.last) * view.rowHeight} />
                )}
              </tbody>
            </table>
          </div>
          <p className="flex items-center gap-2 text-xs text-mut">
            <RefreshCw size={12} className="shrink-0" />
            {`${positions.length} Position(en) ausgewählt · Bestellwert ca. ${formatMoney(orderValue(positions))} (netto) · Beim Drucken wird automatisch je Lieferant eine eigene Bestellung erstellt.`}
          </p>
        </>
      )}
    </div>
  );
}

// From 1024 px the eight columns fit the card without scrolling, also in a wide
// font: the name takes the width left (at least 6.5 rem, 12 rem from 1280 px)
// and is cut on one line; the supplier wraps in at most two lines, breaking a
// long word rather than widening the table; below 1280 px the cells keep
// 0.375 rem at each side and the two long one-word headers may break in two.
// Below 1024 px the card scrolls.
const CELL = "max-xl:px-1.5";

interface RowProps {
  s: ReorderSuggestion;
  text: string;
  ticked: boolean;
  onText: (id: number, text: string) => void;
  onTicked: (id: number, on: boolean) => void;
}

function Spacer({ height }: { height: number }) {
  return (
    <tr aria-hidden="true" style={{ height }}>
      <td colSpan={8} className="p-0" />
    </tr>
  );
}

function SuggestionRow({ s, text, ticked, onText, onTicked }: RowProps) {
  const a = s.artikel;
  return (
    <tr data-row className="hover:bg-bg2/50">
      <td className={`td ${CELL}`}>
        <input
          type="checkbox"
          className="h-4 w-4 accent-acc"
          aria-label={`${a.artikelnummer} bestellen`}
          checked={ticked}
          onChange={(e) => onTicked(a.id, e.target.checked)}
        />
      </td>
      <td className={`td w-full max-w-0 min-w-[12rem] max-xl:min-w-[6.5rem] ${CELL}`} title={a.name}>
        <div className="truncate font-medium">{a.name}</div>
        <div className="truncate text-xs text-mut">{a.artikelnummer}</div>
      </td>
      <td className={`td text-right ${CELL}`}>
        <div className={`whitespace-nowrap tabular-nums ${s.kritisch ? "font-semibold text-warn" : ""}`}>
          {s.kritisch && <TriangleAlert size={12} className="mr-1 inline align-[-1px]" />}
          {`${formatNumber(a.menge)} ${a.einheit}`}
        </div>
        {a.mindestbestand != null && <div className="text-xs text-mut">{`min. ${formatNumber(a.mindestbestand)}`}</div>}
      </td>
      <td className={`td text-right text-mut ${CELL}`}>{s.verbrauchProTag > 0 ? formatNumber(s.verbrauchProTag) : "–"}</td>
      <td className={`td text-right ${CELL} ${BAND_CLASS[coverageBand(s.reichweiteTage)]}`}>
        {s.reichweiteTage === null ? "kein Verbrauch" : <span className="whitespace-nowrap">{`≈ ${s.reichweiteTage} Tage`}</span>}
      </td>
      <td className={`td text-mut ${CELL}`} title={a.lieferant || undefined}>
        <div className="line-clamp-2 [overflow-wrap:anywhere]">{a.lieferant || "–"}</div>
      </td>
      <td className={`td text-right whitespace-nowrap text-mut ${CELL}`}>{a.ekPreis != null ? formatMoney(a.ekPreis) : "–"}</td>
      <td className={`td text-right ${CELL}`}>
        <input
          className="input text-right tabular-nums"
          inputMode="decimal"
          aria-label={`Bestellmenge ${a.artikelnummer}`}
          value={text}
          onChange={(e) => onText(a.id, e.target.value)}
        />
      </td>
    </tr>
  );
}
