"use client";
// The article list with search, section chips, critical filter and sort order,
// and the place where stock is booked by hand. Everything shown comes from the
// store's two in-memory lists, which follow every write; the page never changes
// its list on its own, its listing follows the lists by the records each write changed.

import { Minus, Pencil, Plus, ScanLine, Search, Trash2, TriangleAlert } from "lucide-react";
import { useSearchParams } from "next/navigation";
import {
  memo,
  useEffect,
  useMemo,
  useRef,
  useState,
  type Dispatch,
  type ReactNode,
  type SetStateAction,
} from "react";
import { formatNumber } from "@/shared/format";
import { ArticleThumbnail } from "@/shared/ui/ArticleThumbnail";
import { DialogWatch, focusWithTextSelected, useAllDialogsClosed } from "@/shared/ui/dialogWatch";
import { SectionBadge } from "@/shared/ui/SectionBadge";
import { pace, useArticleList, useSectionList } from "@/shared/ui/useLiveLists";
import { useTableViewport } from "@/shared/ui/useTableViewport";
import { deleteArticle as deleteStoredArticle, isCritical, liveArticles, type Article, type Section } from "@/store";
import { writeFailureText } from "@/shared/errorText";
import { ArticleDetail } from "./ArticleDetail";
import { ArticleForm } from "./ArticleForm";
import {
  enterTarget,
  findByUniqueNumber,
  followListing,
  parseArticlesQuery,
  SORT_OPTIONS,
  warmSearchFields,
  type Listing,
  type SortKey,
} from "./articleFilters";
import { BookingDialog } from "./BookingDialog";
import type { Richtung } from "./bookingLogic";
import { rowWindow } from "@/shared/rowWindow";
import { sameArticle } from "./sameArticle";
import { ScannerDialog } from "./ScannerDialog";

const NONE: readonly Article[] = [];

// A lone write shows at once; a run of them (another window booking fast, an
// import) re-renders the page every 100 ms rather than once per write.
const PACE = pace(100);

type OpenDialog =
  | null
  | { kind: "neu" }
  | { kind: "bearbeiten"; artikel: Article }
  | { kind: "buchen"; artikel: Article; richtung: Richtung }
  | { kind: "detail"; artikel: Article };

const TIPP =
  " Artikeln · Tipp: USB-Scanner ins Suchfeld scannen oder Artikelnummer + Enter – öffnet direkt die Entnahme-Buchung";

// The storage location gives way to the name below 1280 px; the section always
// shows. Between 1024 and 1151 px a long section name wraps at 7 rem instead of
// squeezing the name, in at most two lines as high as the thumbnail, so every
// row keeps the one height the row window counts with. Below 1024 px the card
// scrolls sideways instead.
const STORAGE_COLUMN = "hidden xl:table-cell";
const SECTION_FIT = [
  "flex",
  "lg:max-[72rem]:w-max lg:max-[72rem]:max-w-[7rem] lg:max-[72rem]:max-h-9 lg:max-[72rem]:overflow-hidden",
  "lg:max-[72rem]:whitespace-normal lg:max-[72rem]:[overflow-wrap:anywhere] lg:max-[72rem]:*:leading-[1.125rem]",
].join(" ");

function deleteArticle(artikel: Article) {
  if (!window.confirm(`Artikel "${artikel.name}" (${artikel.artikelnummer}) wirklich löschen?`)) return;
  // The list stays as it is; the alert says why.
  deleteStoredArticle(artikel.id).catch((error) => window.alert(`Löschen fehlgeschlagen: ${writeFailureText(error)}`));
}

export function ArticlesPage() {
  const params = useSearchParams();
  // The address is read once, when the page opens; filters are never written back.
  const [initial] = useState(() => parseArticlesQuery(params));
  const [suche, setSuche] = useState(initial.suche);
  const [sectionId, setSectionId] = useState<number | null>(initial.sectionId);
  const [nurKritische, setNurKritische] = useState(initial.nurKritische);
  const [sortKey, setSortKey] = useState<SortKey>("nummer");
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [scannerOpen, setScannerOpen] = useState(false);

  const articleList = useArticleList(PACE);
  const sections = useSectionList(PACE)?.all;
  const articles = articleList?.all;

  const sectionById = useMemo(() => new Map((sections ?? []).map((s) => [s.id, s])), [sections]);
  // The listing follows from the one before: a write moves, puts in or takes
  // out just the records it names, and a search text that extends the last
  // one narrows what is listed; only the rows near the viewport are rendered.
  const filter = useMemo(() => ({ sectionId, nurKritische, suche }), [sectionId, nurKritische, suche]);
  const lastListing = useRef<Listing<Article> | null>(null);
  const listing = useMemo(() => {
    if (!articleList) return null;
    lastListing.current = followListing(lastListing.current, articleList, sortKey, filter);
    return lastListing.current;
  }, [articleList, sortKey, filter]);
  const listed = listing?.listed ?? NONE;
  // Between two renders the listing follows every snapshot, so each write
  // costs the page what it changed, however many writes a render takes in.
  useEffect(
    () =>
      liveArticles().subscribe(() => {
        const last = lastListing.current;
        const list = liveArticles().current();
        if (last && list) lastListing.current = followListing(last, list, last.sortKey, last.filter);
      }),
    [],
  );

  // The search texts of a new sort, made after it painted rather than at the first keystroke.
  const sorted = listing?.sorted;
  useEffect(() => {
    if (!sorted || !lastListing.current) return;
    const current = lastListing.current;
    const timer = setTimeout(() => warmSearchFields(current), 0);
    return () => clearTimeout(timer);
  }, [sorted]);

  const bodyRef = useRef<HTMLTableSectionElement>(null);
  const view = useTableViewport(bodyRef, "tr[data-row]", 57, sections !== undefined && articles !== undefined);

  // Whatever dialog closed, the next hand-held scan goes into the search field
  // and replaces the last code; its Enter then opens the next withdrawal.
  const searchRef = useRef<HTMLInputElement>(null);
  const dialogWatch = useAllDialogsClosed(() => focusWithTextSelected(searchRef.current));

  if (!sections || !articles) return null;

  const range = rowWindow(listed.length, view.offset, view.viewport, view.rowHeight);

  const close = (d: OpenDialog) => () => setDialog((cur) => (cur === d ? null : cur));
  // The list's current record, for a dialog opened from another dialog.
  const current = (a: Article) => articleList?.get(a.id) ?? a;

  function onEnter() {
    const target = enterTarget(articles ?? [], listed, suche);
    if (target) setDialog({ kind: "buchen", artikel: target, richtung: "entnahme" });
  }

  // A scan opens a withdrawal only for a unique number; no fallback to a single listed article.
  function onScan(text: string) {
    setScannerOpen(false);
    setSuche(text);
    const target = findByUniqueNumber(articles ?? [], text);
    if (target) setDialog({ kind: "buchen", artikel: target, richtung: "entnahme" });
  }

  const alleOn = sectionId === null && !nurKritische;

  const page = (
    <div className="space-y-4">
      <div className="flex items-center justify-between gap-3">
        <h1 className="text-2xl font-bold">Artikel</h1>
        <button type="button" className="btn btn-acc" onClick={() => setDialog({ kind: "neu" })}>
          <Plus size={16} /> Neuer Artikel
        </button>
      </div>

      <div className="flex flex-wrap items-center gap-2">
        <div className="relative w-full max-w-sm">
          <Search size={15} className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-mut" />
          <input
            ref={searchRef}
            className="input pl-9"
            type="text"
            placeholder="Suchen oder Barcode scannen, Enter bucht …"
            autoFocus
            value={suche}
            onChange={(e) => setSuche(e.target.value)}
            onKeyDown={(e) => {
              if (e.key !== "Enter") return;
              e.preventDefault();
              onEnter();
            }}
          />
        </div>
        <button type="button" className="btn" title="Barcode mit der Kamera scannen" onClick={() => setScannerOpen(true)}>
          <ScanLine size={15} /> Scannen
        </button>
        <button
          type="button"
          className={`chip ${alleOn ? "chip-on" : ""}`}
          aria-pressed={alleOn}
          onClick={() => {
            setSectionId(null);
            setNurKritische(false);
          }}
        >
          Alle
        </button>
        {sections.map((s) => (
          <button
            key={s.id}
            type="button"
            className={`chip ${sectionId === s.id ? "chip-on" : ""}`}
            aria-pressed={sectionId === s.id}
            onClick={() => setSectionId((cur) => (cur === s.id ? null : s.id))}
          >
            <span className="h-2 w-2 rounded-full" style={{ backgroundColor: s.farbe }} />
            {s.name}
          </button>
        ))}
        <button
          type="button"
          className={`chip ${nurKritische ? "chip-on" : ""}`}
          aria-pressed={nurKritische}
          onClick={() => setNurKritische((on) => !on)}
        >
          <TriangleAlert size={13} /> Nur kritische
        </button>
        <select
          className="input w-auto"
          title="Sortierung"
          aria-label="Sortierung"
          value={sortKey}
          onChange={(e) => setSortKey(e.target.value as SortKey)}
        >
          {SORT_OPTIONS.map((o) => (
            <option key={o.key} value={o.key}>
              {o.text}
            </option>
          ))}
        </select>
      </div>

      <div className="card overflow-x-auto">
        {/* From 1024 px the columns give way instead of the card scrolling. */}
        <table className="w-full min-w-[720px] lg:min-w-0">
          <thead>
            <tr>
              <th className="th">Artikelnr.</th>
              {/* The name column takes what the others leave, down to a readable
                  12 rem from 1024 px; there the storage location gives way, and a long section name wraps. */}
              <th className="th w-full lg:min-w-[12rem]">Artikel</th>
              <th className="th">Sektion</th>
              <th className={`th ${STORAGE_COLUMN}`}>Lagerort</th>
              <th className="th text-right">Bestand</th>
              <th className="th text-right">Aktionen</th>
            </tr>
          </thead>
          <tbody ref={bodyRef}>
            {range.first > 0 && <Spacer height={range.first * view.rowHeight} />}
            {listed.length === 0 ? (
              <tr>
                <td colSpan={6} className="td text-center text-mut">
                  {articles.length === 0 ? "Noch keine Artikel – leg den ersten an!" : "Keine Treffer für diese Suche/Filter."}
                </td>
              </tr>
            ) : (
              // Keyed by place: a keystroke gives the rows new articles and keeps their elements.
              listed
                .slice(range.first, range.last)
                .map((a, k) => <ArticleRow key={range.first + k} artikel={a} sektion={sectionById.get(a.sectionId)} open={setDialog} />)
            )}
            {range.last < listed.length && <Spacer height={(listed.length - range.last) * view.rowHeight} />}
          </tbody>
        </table>
      </div>

      <p className="text-xs text-mut">{`${listed.length} von ${articles.length}${TIPP}`}</p>

      {scannerOpen && <ScannerDialog onErgebnis={onScan} onClose={() => setScannerOpen(false)} />}
      {dialog?.kind === "neu" && <ArticleForm sections={sections} onClose={close(dialog)} />}
      {dialog?.kind === "bearbeiten" && (
        <ArticleForm key={dialog.artikel.id} artikel={dialog.artikel} sections={sections} onClose={close(dialog)} />
      )}
      {dialog?.kind === "buchen" && (
        <BookingDialog
          key={dialog.artikel.id}
          artikel={dialog.artikel}
          startRichtung={dialog.richtung}
          onClose={close(dialog)}
        />
      )}
      {dialog?.kind === "detail" && (
        <ArticleDetail
          key={dialog.artikel.id}
          artikel={dialog.artikel}
          sektion={sectionById.get(dialog.artikel.sectionId) ?? null}
          onBuchen={(richtung) => setDialog({ kind: "buchen", artikel: current(dialog.artikel), richtung })}
          onBearbeiten={() => setDialog({ kind: "bearbeiten", artikel: current(dialog.artikel) })}
          onClose={close(dialog)}
        />
      )}
    </div>
  );
  return <DialogWatch.Provider value={dialogWatch}>{page}</DialogWatch.Provider>;
}

function Spacer({ height }: { height: number }) {
  return (
    <tr aria-hidden="true" style={{ height }}>
      <td colSpan={6} className="p-0" />
    </tr>
  );
}

interface RowProps {
  artikel: Article;
  sektion: Section | undefined;
  open: Dispatch<SetStateAction<OpenDialog>>;
}

// Made once: a row that shows another article keeps its icons as they are.
const ICONS = {
  minus: <Minus size={14} />,
  plus: <Plus size={14} />,
  pencil: <Pencil size={14} />,
  trash: <Trash2 size={14} />,
  critical: <TriangleAlert size={13} className="mr-1 inline align-[-2px]" />,
};

// Rows re-render only when their record really changed: a whole re-read (a
// restore, another window's bulk write) hands out fresh objects for all articles.
const ArticleRow = memo(
  function ArticleRow({ artikel: a, sektion, open }: RowProps) {
    const kritisch = isCritical(a);
    const detail = () => open({ kind: "detail", artikel: a });
    return (
      <tr data-row className="group hover:bg-bg2/50">
        <td className="td cursor-pointer font-mono text-xs whitespace-nowrap text-mut" title="Details & Historie anzeigen" onClick={detail}>
          {a.artikelnummer}
        </td>
        <td className="td w-full max-w-0 lg:min-w-[12rem] cursor-pointer" title="Details & Historie anzeigen" onClick={detail}>
          <div className="flex items-center gap-3">
            <ArticleThumbnail blob={a.bild} name={a.name} />
            <div className="min-w-0">
              <div className="truncate font-medium group-hover:text-acc">{a.name}</div>
              {a.notiz && <div className="truncate text-xs text-mut">{a.notiz}</div>}
            </div>
          </div>
        </td>
        <td className="td whitespace-nowrap">
          <div className={SECTION_FIT}>
            <SectionBadge sektion={sektion} />
          </div>
        </td>
        <td className={`td text-mut ${STORAGE_COLUMN}`}>
          <div className="max-w-[14rem] truncate">{a.lagerort || "–"}</div>
        </td>
        <td
          className={`td text-right font-semibold whitespace-nowrap tabular-nums ${kritisch ? "text-warn" : ""}`}
          title={a.mindestbestand != null ? `Mindestbestand: ${formatNumber(a.mindestbestand)} ${a.einheit}` : undefined}
        >
          {kritisch && ICONS.critical}
          {`${formatNumber(a.menge)} ${a.einheit}`}
        </td>
        <td className="td text-right whitespace-nowrap">
          <div className="inline-flex gap-1">
            <IconButton label="Entnahme buchen" hover="hover:text-bad" onClick={() => open({ kind: "buchen", artikel: a, richtung: "entnahme" })}>
              {ICONS.minus}
            </IconButton>
            <IconButton label="Zugang buchen" hover="hover:text-ok" onClick={() => open({ kind: "buchen", artikel: a, richtung: "zugang" })}>
              {ICONS.plus}
            </IconButton>
            <IconButton label="Bearbeiten" onClick={() => open({ kind: "bearbeiten", artikel: a })}>
              {ICONS.pencil}
            </IconButton>
            <IconButton label="Löschen" hover="hover:text-bad" onClick={() => deleteArticle(a)}>
              {ICONS.trash}
            </IconButton>
          </div>
        </td>
      </tr>
    );
  },
  (prev, next) => prev.open === next.open && prev.sektion === next.sektion && sameArticle(prev.artikel, next.artikel),
);

function IconButton({
  label,
  hover = "",
  onClick,
  children,
}: {
  label: string;
  hover?: string;
  onClick: () => void;
  children: ReactNode;
}) {
  return (
    <button type="button" className={`btn-icon ${hover}`} title={label} aria-label={label} onClick={onClick}>
      {children}
    </button>
  );
}
