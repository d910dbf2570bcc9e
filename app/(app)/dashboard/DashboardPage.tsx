"use client";
// The start page: four key figures, critical stock, latest movements, the
// sections as links and a quick search; a welcome card on an empty database.

import { ChevronRight, Package, Printer, Search, TriangleAlert } from "lucide-react";
import Link from "next/link";
import { useRouter } from "next/navigation";
import { memo, useEffect, useMemo, useRef, useState } from "react";
import { formatFullDate, formatMoney, formatNumber } from "@/shared/format";
import { printReorderList } from "@/shared/print/reorderList";
import { MovementRow } from "@/shared/ui/MovementRow";
import { StatCard } from "@/shared/ui/StatCard";
import { pace, useArticleList, useLatestMovements, useSectionList, useTodayCount } from "@/shared/ui/useLiveLists";
import { liveArticles, sameRecord, seedDemoData, startOfDay, type Article, type Movement, type Section } from "@/store";
import { writeFailureText } from "@/shared/errorText";
import {
  criticalDetail,
  followFigures,
  quickSearchHref,
  sectionNameMap,
  type ArticleFigures,
} from "./dashboardFigures";

const LATEST_COUNT = 8;
const CRITICAL_SHOWN = 6;

// A booking changes one or two of the figures; the other cards keep their render.
const Stat = memo(StatCard);

// A lone write shows at once; a run of them (another window booking fast)
// re-renders the page every 100 ms rather than once per write.
const PACE = pace(100);

export function DashboardPage() {
  // The store's in-memory lists: a booking re-reads one record, not the table.
  const sections = useSectionList(PACE)?.all;
  const articleList = useArticleList(PACE);
  const articles = articleList?.all;
  // Read once through the time index, then followed by the keys of each write.
  const latest = useLatestMovements(LATEST_COUNT, PACE);
  // Followed by the keys of each write: a range count costs as much as the day has movements.
  const today = useTodayCount(PACE);
  // A page left open over midnight shows the new day's date and counts it.
  const day = useDayTurn();

  // Followed from the list before: a booking swaps its record in, and the
  // cards below re-render only when what they show changed.
  const lastFigures = useRef<ArticleFigures<Article> | null>(null);
  const figures = useMemo(() => {
    if (!articleList) return undefined;
    lastFigures.current = followFigures(lastFigures.current, articleList);
    return lastFigures.current;
  }, [articleList]);
  // Between two renders the figures follow every snapshot, so each write costs
  // what it changed, however many writes a render takes in.
  useEffect(
    () =>
      liveArticles().subscribe(() => {
        const list = liveArticles().current();
        if (lastFigures.current && list) lastFigures.current = followFigures(lastFigures.current, list);
      }),
    [],
  );

  if (!sections || !articles || !figures || !latest) return null;
  if (sections.length === 0 && articles.length === 0) return <WelcomeCard />;

  const { critical, counts, value } = figures;

  return (
    <div className="space-y-6">
      <Header day={day} />

      <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
        <Stat label="Artikel" wert={String(articles.length)} sub={`in ${sections.length} Sektionen`} />
        <Stat label="Lagerwert" wert={formatMoney(value)} sub="Menge × EK-Preis" />
        <Stat
          label="Unter Mindestbestand"
          wert={String(critical.length)}
          tone={critical.length > 0 ? "warn" : "ok"}
          sub={critical.length > 0 ? "Nachschub prüfen" : "Alles im grünen Bereich"}
        />
        <Stat label="Bewegungen heute" wert={String(today ?? 0)} sub="Zu- & Abgänge" />
      </div>

      <div className="grid gap-4 lg:grid-cols-2">
        <CriticalCard critical={critical} sections={sections} />
        <LatestCard latest={latest} />
      </div>

      <SectionsCard sections={sections} counts={counts} />
    </div>
  );
}

// Re-renders the page when the local day changes: at midnight, and within a
// minute after a sleep of the machine, whose timers do not run meanwhile.
function useDayTurn(): number {
  const [day, setDay] = useState(() => startOfDay(new Date()).getTime());
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout>;
    const arm = () => {
      const now = new Date();
      const midnight = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1).getTime();
      timer = setTimeout(() => {
        const today = startOfDay(new Date()).getTime();
        if (today !== day) setDay(today);
        else arm();
      }, Math.min(midnight - now.getTime() + 1, 60_000));
    };
    arm();
    return () => clearTimeout(timer);
  }, [day]);
  return day;
}

// Made once per day: a date format costs about a millisecond, and a booking re-renders the page.
const Header = memo(function Header({ day }: { day: number }) {
  const router = useRouter();
  const [suche, setSuche] = useState("");
  const dateLine = useMemo(() => formatFullDate(new Date(day)), [day]);
  return (
    <div className="flex flex-wrap items-start justify-between gap-4">
      <div>
        <h1 className="text-2xl font-bold">Dashboard</h1>
        <p className="mt-1 text-sm text-mut">{dateLine}</p>
      </div>
      <form
        role="search"
        className="relative w-full max-w-xs"
        onSubmit={(e) => {
          e.preventDefault();
          router.push(quickSearchHref(suche));
        }}
      >
        <Search size={15} className="pointer-events-none absolute top-1/2 left-3 -translate-y-1/2 text-mut" />
        <input
          className="input pl-9"
          placeholder="Artikel schnell suchen …"
          value={suche}
          onChange={(e) => setSuche(e.target.value)}
        />
      </form>
    </div>
  );
});

const CriticalCard = memo(function CriticalCard({
  critical,
  sections,
}: {
  critical: readonly Article[];
  sections: readonly Section[];
}) {
  return (
    <section className="card p-5">
      <div className="mb-3 flex items-center justify-between gap-2">
        <h2 className="flex items-center gap-2 font-semibold">
          <TriangleAlert size={15} className="text-warn" />
          Kritischer Bestand
        </h2>
        <div className="flex items-center gap-2">
          {critical.length > 0 && (
            <button
              type="button"
              className="btn-icon"
              title="Bestellliste drucken"
              aria-label="Bestellliste drucken"
              onClick={() => printReorderList(critical, sectionNameMap(sections))}
            >
              <Printer size={13} />
            </button>
          )}
          <Link href="/artikel?kritisch=1" className="flex items-center gap-1 text-xs text-mut hover:text-ink">
            Alle
            <ChevronRight size={13} />
          </Link>
        </div>
      </div>
      {critical.length === 0 ? (
        <p className="py-6 text-center text-sm text-mut">Kein Artikel unter Mindestbestand. 👍</p>
      ) : (
        <ul className="divide-y divide-line/60">
          {critical.slice(0, CRITICAL_SHOWN).map((a) => (
            <li key={a.id} className="flex items-center justify-between gap-3 py-2">
              <div className="min-w-0">
                <div className="truncate text-sm font-medium">{a.name}</div>
                <div className="truncate text-xs text-mut">{criticalDetail(a)}</div>
              </div>
              <div className="shrink-0 text-sm font-semibold text-warn tabular-nums">
                {`${formatNumber(a.menge)} / min. ${formatNumber(a.mindestbestand ?? 0)} ${a.einheit}`}
              </div>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
});

// A restore can give an id other contents: a row is kept only while its record holds the same.
const LatestRow = memo(
  function LatestRow({ movement }: { movement: Movement }) {
    return <MovementRow movement={movement} title={movement.label} />;
  },
  (prev, next) => sameRecord(prev.movement, next.movement),
);

// Rendered once: every booking re-renders the list below it.
const LatestHeading = memo(function LatestHeading() {
  return (
    <div className="mb-3 flex items-center justify-between gap-2">
      <h2 className="font-semibold">Letzte Bewegungen</h2>
      <Link href="/bewegungen" className="flex items-center gap-1 text-xs text-mut hover:text-ink">
        Alle
        <ChevronRight size={13} />
      </Link>
    </div>
  );
});

const LatestCard = memo(function LatestCard({ latest }: { latest: readonly Movement[] }) {
  return (
    <section className="card p-5">
      <LatestHeading />
      {latest.length === 0 ? (
        <p className="py-6 text-center text-sm text-mut">Noch keine Buchungen.</p>
      ) : (
        <ul className="divide-y divide-line/60">
          {latest.map((m) => (
            <LatestRow key={m.id} movement={m} />
          ))}
        </ul>
      )}
    </section>
  );
});

const SectionsCard = memo(function SectionsCard({
  sections,
  counts,
}: {
  sections: readonly Section[];
  counts: ReadonlyMap<number, number>;
}) {
  return (
    <section className="card p-5">
      <h2 className="mb-3 font-semibold">Sektionen</h2>
      {sections.length === 0 ? (
        <p className="text-sm text-mut">Noch keine Sektionen angelegt.</p>
      ) : (
        <div className="flex flex-wrap gap-2">
          {sections.map((s) => (
            <Link key={s.id} href={`/artikel?s=${s.id}`} className="chip">
              <span className="h-2 w-2 rounded-full" style={{ backgroundColor: s.farbe }} />
              {s.name}
              <span className="text-mut">({counts.get(s.id) ?? 0})</span>
            </Link>
          ))}
        </div>
      )}
    </section>
  );
});

function WelcomeCard() {
  return (
    <div className="flex min-h-[70vh] items-center justify-center">
      <div className="card w-full max-w-xl p-8 text-center">
        <div className="mx-auto mb-4 flex h-14 w-14 items-center justify-center rounded-2xl bg-acc/10 text-acc">
          <Package size={28} />
        </div>
        <h1 className="text-xl font-bold">Willkommen bei Kistenbote!</h1>
        <p className="mt-2 text-sm text-mut">
          Lege deine ersten Sektionen und Artikel an – oder starte mit Beispieldaten, um alles in Ruhe auszuprobieren.
        </p>
        <div className="mt-6 flex flex-wrap justify-center gap-3">
          <button
            type="button"
            className="btn btn-acc"
            onClick={() => {
              // No progress display: the live queries show the data as the seed stores it.
              seedDemoData().catch((error) => window.alert(`Beispieldaten nicht geladen: ${writeFailureText(error)}`));
            }}
          >
            Beispieldaten laden
          </button>
          <Link href="/artikel" className="btn">
            Eigene Artikel anlegen
          </Link>
        </div>
      </div>
    </div>
  );
}
