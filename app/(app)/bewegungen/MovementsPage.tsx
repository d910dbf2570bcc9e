"use client";
// The journal of all stock changes: the 300 newest movements, filtered by kind
// and text, the CSV export of the whole journal and the cancellation of a
// booking by its counter-booking.

import { useLiveQuery } from "dexie-react-hooks";
import { ArrowDownRight, ArrowUpRight, Download, Search, Undo2 } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { CSV_MEDIA_TYPE, movementsCsvFileName, saveExport } from "@/shared/files/download";
import { writeFailureText } from "@/shared/errorText";
import { exportMovementsCsv } from "@/shared/files/movementsCsv";
import { formatDateTime, formatNumber } from "@/shared/format";
import { formatDelta, isIncoming } from "@/shared/movementDelta";
import {
  articleExists,
  bookCancellation,
  isCancellable,
  journalMovements,
  MOVEMENT_TYPE_LABELS,
  onMayHaveMissed,
  type Movement,
  type MovementType,
} from "@/store";
import { ARTICLE_GONE, cancelQuestion, filterJournal, footerLine, type TypeFilter } from "./journalFilters";

// The date is the moment of the click, not of the finished read.
const exportJournal = () => saveExport("CSV-Export", exportMovementsCsv, movementsCsvFileName(new Date()), CSV_MEDIA_TYPE);

async function cancelMovement(m: Movement) {
  try {
    // Asked only once the read has ended: a question over an open read holds back other windows' bookings.
    if (!(await articleExists(m.articleId))) {
      window.alert(ARTICLE_GONE);
      return;
    }
    if (!window.confirm(cancelQuestion(m))) return;
    await bookCancellation(m);
  } catch (error) {
    // A failed counter-booking leaves the journal as it was; the console keeps the engine's reason.
    console.error("Storno fehlgeschlagen:", error);
    window.alert(`Storno fehlgeschlagen: ${writeFailureText(error)}`);
  }
}

// Below 1280 px the eight columns share what the card leaves them: 0.5 rem at
// each side of a cell instead of 0.75 rem.
const CELL = "max-xl:px-2";

// The 300 newest movements, following every write the database library
// reports. It hears of other windows' writes through a broadcast, which misses
// a write whose window closed before announcing it, and its live query may
// answer from what it holds: so whenever the window shows again, gains the focus, resumes or
// comes back from the back-forward cache, the journal is read once more
// directly, and that read stands until the live query brings a newer list.
function useJournal(): Movement[] | undefined {
  const live = useLiveQuery(() => journalMovements());
  const liveNow = useRef(live);
  liveNow.current = live;
  const [reread, setReread] = useState<{ over: Movement[] | undefined; rows: Movement[] } | null>(null);
  useEffect(() => {
    let latest = 0;
    const again = () => {
      const run = ++latest;
      const over = liveNow.current;
      journalMovements().then(
        (rows) => {
          if (run === latest) setReread({ over, rows });
        },
        () => {
          // The list stays; the next change or return reads again.
        },
      );
    };
    const stop = onMayHaveMissed(again);
    return () => {
      latest = -1;
      stop();
    };
  }, []);
  return reread && reread.over === live && live ? reread.rows : live;
}

export function MovementsPage() {
  const [typ, setTyp] = useState<TypeFilter>("alle");
  const [suche, setSuche] = useState("");
  const movements = useJournal();
  if (!movements) return null;
  const rows = filterJournal(movements, typ, suche);

  return (
    <div className="space-y-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="text-2xl font-bold">Bewegungen</h1>
        <button type="button" className="btn" onClick={() => void exportJournal()}>
          <Download size={15} /> CSV exportieren
        </button>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <Search size={15} className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-mut" />
          <input
            className="input pl-9"
            placeholder="Artikel oder Notiz suchen …"
            aria-label="Artikel oder Notiz suchen"
            value={suche}
            onChange={(e) => setSuche(e.target.value)}
          />
        </div>
        <select
          className="input w-auto"
          aria-label="Typ"
          value={typ}
          onChange={(e) => setTyp(e.target.value as TypeFilter)}
        >
          <option value="alle">Alle Typen</option>
          {(Object.keys(MOVEMENT_TYPE_LABELS) as MovementType[]).map((t) => (
            <option key={t} value={t}>
              {MOVEMENT_TYPE_LABELS[t]}
            </option>
          ))}
        </select>
      </div>

      <div className="card overflow-x-auto">
        <table className="w-full min-w-[680px]">
          <thead>
            <tr>
              <th className={`th ${CELL}`}>Datum</th>
              <th className={`th ${CELL}`}>Artikel</th>
              <th className={`th ${CELL}`}>Typ</th>
              <th className={`th ${CELL}`}>Notiz</th>
              <th className={`th ${CELL}`}>Wer</th>
              <th className={`th text-right ${CELL}`}>Menge</th>
              <th className={`th text-right ${CELL}`}>Neuer Bestand</th>
              <th className={`th ${CELL}`} />
            </tr>
          </thead>
          <tbody>
            {rows.length === 0 ? (
              <tr>
                <td className="td py-10 text-center text-mut" colSpan={8}>
                  Keine Bewegungen gefunden.
                </td>
              </tr>
            ) : (
              rows.map((m) => <JournalRow key={m.id} movement={m} />)
            )}
          </tbody>
        </table>
      </div>

      <p className="text-xs text-mut">{footerLine(rows.length)}</p>
    </div>
  );
}

function JournalRow({ movement: m }: { movement: Movement }) {
  const up = isIncoming(m.delta);
  const tone = up ? "text-ok" : "text-bad";
  return (
    <tr className="hover:bg-bg2/50">
      <td className={`td whitespace-nowrap text-mut ${CELL}`}>{formatDateTime(m.createdAt)}</td>
      <td className={`td ${CELL}`}>
        {/* Here, in the note and in "Wer" a long word breaks where it must, so it cannot widen the table. */}
        <span className="inline-flex items-center gap-2 [overflow-wrap:anywhere]">
          {up ? (
            <ArrowUpRight size={15} className={`shrink-0 ${tone}`} />
          ) : (
            <ArrowDownRight size={15} className={`shrink-0 ${tone}`} />
          )}
          {m.label}
        </span>
      </td>
      <td className={`td ${CELL}`}>
        <span className="rounded-full border border-line bg-bg2 px-2 py-0.5 text-xs text-mut">
          {MOVEMENT_TYPE_LABELS[m.typ] ?? m.typ}
        </span>
      </td>
      <td className={`td min-w-[6rem] text-mut [overflow-wrap:anywhere] ${CELL}`}>{m.notiz || "–"}</td>
      <td className={`td min-w-[3.5rem] text-mut [overflow-wrap:anywhere] ${CELL}`}>{m.von || "–"}</td>
      <td className={`td text-right font-semibold tabular-nums ${tone} ${CELL}`}>{formatDelta(m.delta, m.einheit)}</td>
      <td className={`td text-right text-mut tabular-nums ${CELL}`}>
        {formatNumber(m.neuerBestand)} {m.einheit}
      </td>
      <td className={`td text-right ${CELL}`}>
        {isCancellable(m) && (
          <button
            type="button"
            className="btn-icon"
            title="Buchung stornieren (Gegenbuchung erstellen)"
            aria-label="Buchung stornieren (Gegenbuchung erstellen)"
            onClick={() => void cancelMovement(m)}
          >
            <Undo2 size={14} />
          </button>
        )}
      </td>
    </tr>
  );
}
