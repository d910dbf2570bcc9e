"use client";
// The stocktake: start one, count article by article in one table per section
// (kept in window storage after every edit, so it survives a restart), finish
// it with the differences booked; the finished stocktakes below the start card.

import { useLiveQuery } from "dexie-react-hooks";
import { CircleCheck, ClipboardList, Search, X } from "lucide-react";
import { memo, useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import type React from "react";
import { rowWindow } from "@/shared/rowWindow";
import { useArticleList, useSectionList } from "@/shared/ui/useLiveLists";
import { useTableViewport } from "@/shared/ui/useTableViewport";
import { formatDateTime, formatMoney, formatNumber, plainDecimal } from "@/shared/format";
import {
  clearRunningStocktake,
  finishStocktake,
  newRunningStocktake,
  NOTHING_COUNTED,
  openRunningStocktake,
  progressPercent,
  readRunningStocktake,
  stocktakePositionsNow,
  stocktakesNewestFirst,
  stocktakeTotals,
  writeRunningStocktake,
  type Article,
  type RecordList,
  type Section,
  type StocktakeRecord,
} from "@/store";
import { CountStore } from "./countStore";
import { finishFailedText, finishQuestion, followListing, progressLine, renderedRuns, rowStatus, signedQuantity, type Listing } from "./countRows";

export function StocktakingPage() {
  // undefined until window storage has been read, null when no stocktake runs.
  const [counts, setCounts] = useState<CountStore | null | undefined>(undefined);
  const [busy, setBusy] = useState(false);
  const finishing = useRef(false);

  useEffect(() => {
    let live = true;
    // A stored stocktake whose record the history holds was finished: the start view shows.
    openRunningStocktake()
      .catch(() => readRunningStocktake())
      .then((running) => {
        if (live) setCounts(running ? new CountStore(running) : null);
      });
    return () => {
      live = false;
    };
  }, []);

  // A finish commits all its bookings at once, so the list changes once, not per booking.
  const articles = useArticleList();
  const sections = useSectionList()?.all;
  const stocktakes = useLiveQuery(stocktakesNewestFirst);

  const start = useCallback(() => {
    const running = newRunningStocktake();
    let failed = false;
    try {
      writeRunningStocktake(running);
    } catch {
      failed = true;
    }
    setCounts(new CountStore(running, failed));
  }, []);

  const abort = useCallback(() => {
    // A finish under way would otherwise go on booking the stocktake left behind.
    if (finishing.current) return;
    if (!window.confirm("Inventur wirklich abbrechen? Alle gezählten Werte gehen verloren.")) return;
    clearRunningStocktake();
    setCounts(null);
  }, []);

  const finish = useCallback(async (store: CountStore) => {
    if (finishing.current) return;
    finishing.current = true;
    try {
      const running = store.snapshot();
      // The question shows the stocks as stored now; the finish computes its
      // figures again inside its transaction, so a booking made while the
      // question is open changes what is booked.
      const positions = await stocktakePositionsNow(running.counts);
      if (positions.length === 0) {
        window.alert(NOTHING_COUNTED);
        return;
      }
      const { differenzen, wertdifferenz } = stocktakeTotals(positions.map((p) => p.position));
      if (!window.confirm(finishQuestion(positions.length, differenzen, wertdifferenz))) return;
      setBusy(true);
      try {
        await finishStocktake(running);
        setCounts((current) => (current === store ? null : current));
      } catch (err) {
        // Every counted article deleted while the question was open.
        if (err instanceof Error && err.message === NOTHING_COUNTED) window.alert(NOTHING_COUNTED);
        // The stocktake keeps running with every entry; nothing of the finish was written.
        else window.alert(finishFailedText(err));
      } finally {
        setBusy(false);
      }
    } catch (err) {
      // The stocks could not be read for the question.
      window.alert(finishFailedText(err));
    } finally {
      finishing.current = false;
    }
  }, []);

  if (counts === undefined || !articles || !sections || !stocktakes) return null;
  if (counts === null) return <StartView articleCount={articles.all.length} stocktakes={stocktakes} onStart={start} />;
  return <CountView store={counts} articles={articles} sections={sections} busy={busy} onAbort={abort} onFinish={finish} />;
}

function StartView({ articleCount, stocktakes, onStart }: { articleCount: number; stocktakes: StocktakeRecord[]; onStart: () => void }) {
  const empty = articleCount === 0;
  return (
    <div className="space-y-6">
      <h1 className="text-2xl font-bold">Inventur</h1>
      <div className="card flex flex-col items-center p-8 text-center">
        <div className="mb-4 flex h-14 w-14 items-center justify-center rounded-2xl bg-acc/10 text-acc">
          <ClipboardList size={28} />
        </div>
        <h2 className="text-lg font-semibold">Neue Inventur starten</h2>
        <p className="mt-2 max-w-lg text-sm text-mut">
          Du gehst alle Artikel durch und trägst die gezählten Mengen ein. Beim Abschluss werden Differenzen automatisch als
          Inventur-Buchungen korrigiert.
        </p>
        <button
          type="button"
          className="btn btn-acc mt-6"
          disabled={empty}
          title={empty ? "Erst Artikel anlegen" : undefined}
          onClick={onStart}
        >
          Inventur starten
        </button>
        {empty && <p className="mt-2 text-xs text-mut">Es sind noch keine Artikel angelegt.</p>}
      </div>
      <section className="space-y-3">
        <h2 className="text-sm font-semibold text-mut">Abgeschlossene Inventuren</h2>
        {stocktakes.length === 0 ? (
          <p className="text-sm text-mut">Noch keine Inventur durchgeführt.</p>
        ) : (
          stocktakes.map((s) => <HistoryEntry key={s.id} stocktake={s} />)
        )}
      </section>
    </div>
  );
}

function HistoryEntry({ stocktake }: { stocktake: StocktakeRecord }) {
  // The difference table is built only once the entry is opened.
  const [open, setOpen] = useState(false);
  const { positionen, differenzen, wertdifferenz } = stocktake;
  return (
    <details className="card" onToggle={(e) => setOpen(e.currentTarget.open)}>
      <summary className="cursor-pointer px-4 py-3 text-sm">
        <span className="inline-flex flex-wrap items-baseline gap-x-4 gap-y-1">
          <span className="font-semibold">{formatDateTime(stocktake.finishedAt)}</span>
          <span className="text-mut">{positionen.length} Positionen</span>
          <span className={differenzen > 0 ? "text-warn" : "text-ok"}>{differenzen} Differenz(en)</span>
          <span className={wertdifferenz < 0 ? "text-bad" : "text-mut"}>Wertdifferenz {formatMoney(wertdifferenz)}</span>
        </span>
      </summary>
      {open && <HistoryDifferences positionen={positionen} />}
    </details>
  );
}

function HistoryDifferences({ positionen }: { positionen: StocktakeRecord["positionen"] }) {
  const rows = positionen.filter((p) => p.diff !== 0);
  if (rows.length === 0) {
    return <p className="border-t border-line px-4 py-3 text-sm text-ok">Keine Differenzen – alles hat gestimmt. 👍</p>;
  }
  return (
    <div className="overflow-x-auto border-t border-line">
      <table className="w-full min-w-[520px]">
        <thead>
          <tr>
            <th className="th">Artikel</th>
            <th className="th text-right">Soll</th>
            <th className="th text-right">Ist</th>
            <th className="th text-right">Differenz</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((p, i) => (
            <tr key={i}>
              <td className="td">
                {p.artikelnummer} · {p.name}
              </td>
              <td className="td text-right tabular-nums">
                {formatNumber(p.soll)} {p.einheit}
              </td>
              <td className="td text-right tabular-nums">
                {formatNumber(p.ist)} {p.einheit}
              </td>
              <td className={`td text-right font-semibold tabular-nums ${p.diff < 0 ? "text-bad" : "text-ok"}`}>
                {signedQuantity(p.diff, p.einheit)}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

interface CountViewProps {
  store: CountStore;
  articles: RecordList<Article>;
  sections: readonly Section[];
  busy: boolean;
  onAbort: () => void;
  onFinish: (store: CountStore) => void;
}

function CountView({ store, articles, sections, busy, onAbort, onFinish }: CountViewProps) {
  const [filter, setFilter] = useState("");
  // A booking swaps its record into its section's table; the other tables keep their lists and do not re-render.
  const lastListing = useRef<Listing | null>(null);
  const listed = useMemo(() => {
    lastListing.current = followListing(lastListing.current, sections, articles, filter);
    return lastListing.current.listed;
  }, [sections, articles, filter]);
  return (
    <div className="space-y-5">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div>
          <h1 className="text-2xl font-bold">Inventur läuft</h1>
          <p className="mt-1 text-sm text-mut">Gestartet am {formatDateTime(store.startedAt)}</p>
        </div>
        <div className="flex flex-wrap gap-2">
          <button type="button" className="btn btn-danger" disabled={busy} onClick={onAbort}>
            <X size={15} />
            Abbrechen
          </button>
          <FinishButton store={store} articles={articles} busy={busy} onFinish={onFinish} />
        </div>
      </div>
      <SaveWarning store={store} />
      <Progress store={store} articles={articles} />
      <div className="relative w-full max-w-[24rem]">
        <Search size={15} className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-mut" />
        <input className="input pl-9" placeholder="Artikel filtern …" value={filter} onChange={(e) => setFilter(e.target.value)} />
      </div>
      {listed.map(({ section, articles: rows }) => (
        <SectionCard key={section.id} section={section} articles={rows} store={store} />
      ))}
    </div>
  );
}

// Figures over all entries: each re-renders on every edit, the section tables do not.
function useCounted(store: CountStore, articles: RecordList<Article>): number {
  const version = useSyncExternalStore(store.subscribeAll, store.getVersion, store.getVersion);
  // `version` stands for the entries: it changes with every edit.
  return useMemo(() => store.countedIn(articles), [store, articles, version]);
}

function FinishButton({ store, articles, busy, onFinish }: { store: CountStore; articles: RecordList<Article>; busy: boolean; onFinish: (s: CountStore) => void }) {
  const counted = useCounted(store, articles);
  return (
    <button type="button" className="btn btn-acc" disabled={busy || counted === 0} onClick={() => onFinish(store)}>
      <CircleCheck size={15} />
      Abschließen
    </button>
  );
}

function SaveWarning({ store }: { store: CountStore }) {
  const failed = useSyncExternalStore(store.subscribeAll, () => store.saveFailed(), () => store.saveFailed());
  if (!failed) return null;
  return (
    <p role="alert" className="card border-bad px-4 py-3 text-sm text-bad">
      Die letzte Eingabe konnte nicht gespeichert werden (der Speicher des Programms ist voll). Die Werte bleiben hier stehen,
      gehen aber verloren, wenn das Programm geschlossen wird.
    </p>
  );
}

function Progress({ store, articles }: { store: CountStore; articles: RecordList<Article> }) {
  const counted = useCounted(store, articles);
  const total = articles.all.length;
  const percent = progressPercent(counted, total);
  return (
    <div className="card p-4">
      <div className="flex items-center justify-between gap-3 text-sm">
        <span className="text-mut">Fortschritt</span>
        <span className="font-semibold tabular-nums">{progressLine(counted, total)}</span>
      </div>
      <div className="mt-2 h-2 overflow-hidden rounded-full bg-bg2">
        <div className="h-full rounded-full bg-acc transition-[width] duration-300" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

// Long tables put only the rows near the viewport into the document (plus the
// row holding focus), with spacers of the same height: laying out 10,000 rows
// with their fields would cost every keystroke far more than the row it changes.
const SectionCard = memo(function SectionCard({ section, articles, store }: { section: Section; articles: Article[]; store: CountStore }) {
  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const view = useTableViewport(bodyRef, "tr[data-id]", 61);
  const [focusedId, setFocusedId] = useState<number | null>(null);
  const range = rowWindow(articles.length, view.offset, view.viewport, view.rowHeight);
  const keep = focusedId === null ? -1 : articles.findIndex((a) => a.id === focusedId);
  const runs = renderedRuns(range, keep);
  const body: React.ReactNode[] = [];
  let at = 0;
  for (const [first, last] of runs) {
    if (first > at) body.push(<Spacer key={`s${at}`} height={(first - at) * view.rowHeight} />);
    for (let i = first; i < last; i++) body.push(<CountRow key={articles[i].id} article={articles[i]} store={store} />);
    at = last;
  }
  if (at < articles.length) body.push(<Spacer key={`s${at}`} height={(articles.length - at) * view.rowHeight} />);

  return (
    <div className="card overflow-x-auto">
      <div className="flex items-center gap-2 border-b border-line px-4 py-3">
        <span className="h-2.5 w-2.5 shrink-0 rounded-full" style={{ backgroundColor: section.farbe }} />
        <h2 className="text-sm font-semibold">{section.name}</h2>
      </div>
      <table className="w-full min-w-[640px]">
        <tbody
          ref={bodyRef}
          onFocus={(e) => {
            const id = Number((e.target as HTMLElement).closest("tr")?.dataset.id);
            setFocusedId(Number.isFinite(id) ? id : null);
          }}
          onBlur={(e) => {
            if (!bodyRef.current?.contains(e.relatedTarget as Node | null)) setFocusedId(null);
          }}
        >
          {body}
        </tbody>
      </table>
    </div>
  );
});

function Spacer({ height }: { height: number }) {
  return (
    <tr aria-hidden="true" style={{ height }}>
      <td colSpan={4} className="p-0" />
    </tr>
  );
}

const CountRow = memo(function CountRow({ article, store }: { article: Article; store: CountStore }) {
  const key = String(article.id);
  const subscribe = useCallback((l: () => void) => store.subscribeRow(key, l), [store, key]);
  const read = () => store.entry(key);
  const entry = useSyncExternalStore(subscribe, read, read);
  const status = rowStatus(entry, article);
  return (
    <tr data-id={article.id} className="hover:bg-bg2/50">
      {/* The name takes the width left and is cut there, so a long one cannot widen the table. */}
      <td className="td w-full max-w-0">
        <div className="max-w-[24rem] truncate font-medium">{article.name}</div>
        <div className="max-w-[24rem] truncate text-xs text-mut">
          {article.artikelnummer} · {article.lagerort || "kein Lagerort"}
        </div>
      </td>
      <td className="td whitespace-nowrap text-right text-mut tabular-nums">
        Soll: {formatNumber(article.menge)} {article.einheit}
      </td>
      <td className="td w-[10rem]">
        <input
          className="input w-[10rem] text-right tabular-nums"
          inputMode="decimal"
          placeholder="gezählt"
          aria-label={`Gezählt: ${article.artikelnummer}`}
          value={entry ?? ""}
          onChange={(e) => store.set(key, e.target.value)}
        />
      </td>
      <td className="td w-[8rem] whitespace-nowrap">
        <RowStatusCell status={status} onTake={() => store.set(key, plainDecimal(article.menge))} />
      </td>
    </tr>
  );
});

function RowStatusCell({ status, onTake }: { status: ReturnType<typeof rowStatus>; onTake: () => void }) {
  switch (status.kind) {
    case "take":
      return (
        <button
          type="button"
          className="cursor-pointer text-xs text-mut underline decoration-dotted underline-offset-2 hover:text-ink"
          onClick={onTake}
        >
          Soll übernehmen
        </button>
      );
    case "invalid":
      return <span className="text-xs text-bad">ungültig</span>;
    case "match":
      return <span className="text-xs font-semibold text-ok">✓ stimmt</span>;
    case "diff":
      return <span className={`text-xs font-semibold tabular-nums ${status.negative ? "text-bad" : "text-ok"}`}>{status.text}</span>;
  }
}
