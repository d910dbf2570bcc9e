"use client";
// One article with its figures and last movements, following the database
// live; booking and editing are handed back to the page.

import { useLiveQuery } from "dexie-react-hooks";
import { Minus, Pencil, Plus, QrCode } from "lucide-react";
import { formatMoney, formatNumber } from "@/shared/format";
import { printLabel } from "@/shared/print/label";
import { ArticleThumbnail } from "@/shared/ui/ArticleThumbnail";
import { Modal } from "@/shared/ui/Modal";
import { MovementRow } from "@/shared/ui/MovementRow";
import { SectionBadge } from "@/shared/ui/SectionBadge";
import { articleById, isCritical, MOVEMENT_TYPE_LABELS, movementsOfArticle, stockValue, type Article, type Section } from "@/store";
import { newestMovements } from "./articleQueries";
import type { Richtung } from "./bookingLogic";

export interface ArticleDetailProps {
  artikel: Article;
  sektion?: Section | null;
  onBuchen: (richtung: Richtung) => void;
  onBearbeiten: () => void;
  onClose: () => void;
}

export function ArticleDetail({ artikel, sektion, onBuchen, onBearbeiten, onClose }: ArticleDetailProps) {
  const id = artikel.id;
  // Until delivered, and once the record is gone, the page's copy stands in.
  const live = useLiveQuery(() => articleById(id), [id]);
  const movements = useLiveQuery(async () => newestMovements(await movementsOfArticle(id), 10), [id]);
  const a = live ?? artikel;
  const kritisch = isCritical(a);

  const details: string[] = [];
  if (a.ekPreis != null) details.push(`EK: ${formatMoney(a.ekPreis)}`);
  if (a.vkPreis != null) details.push(`VK: ${formatMoney(a.vkPreis)}`);
  if (a.lieferant) details.push(`Lieferant: ${a.lieferant}`);
  if (a.gewicht != null) details.push(`Gewicht: ${formatNumber(a.gewicht)} kg`);
  if (a.masse) details.push(`Maße: ${a.masse}`);

  return (
    <Modal titel={a.name} onClose={onClose} breit>
      <div className="space-y-4">
        <div className="flex flex-wrap items-center gap-x-3 gap-y-1 text-sm text-mut">
          <span className="font-mono text-xs">{a.artikelnummer}</span>
          <SectionBadge sektion={sektion} />
          {a.lagerort && <span>{a.lagerort}</span>}
          {a.notiz && <span className="italic">{`\u201e${a.notiz}"`}</span>}
        </div>

        <ArticleThumbnail blob={a.bild} name={a.name} gross />

        {details.length > 0 && (
          <div className="flex flex-wrap gap-x-4 gap-y-1 text-xs text-mut">
            {details.map((d) => (
              <span key={d}>{d}</span>
            ))}
          </div>
        )}

        <div className="grid grid-cols-3 gap-3">
          <Figure caption="Bestand" value={`${formatNumber(a.menge)} ${a.einheit}`} warn={kritisch} />
          <Figure caption="Mindestbestand" value={a.mindestbestand == null ? "–" : `${formatNumber(a.mindestbestand)} ${a.einheit}`} />
          <Figure caption="Lagerwert" value={a.ekPreis == null ? "–" : formatMoney(stockValue(a))} />
        </div>

        <div className="flex flex-wrap gap-2">
          <button type="button" className="btn hover:text-bad" onClick={() => onBuchen("entnahme")}>
            <Minus size={15} /> Entnahme
          </button>
          <button type="button" className="btn hover:text-ok" onClick={() => onBuchen("zugang")}>
            <Plus size={15} /> Zugang
          </button>
          <button type="button" className="btn" onClick={onBearbeiten}>
            <Pencil size={15} /> Bearbeiten
          </button>
          <button
            type="button"
            className="btn"
            onClick={() => {
              // Reports its own failures; nothing to wait for here.
              printLabel(a).catch(() => undefined);
            }}
          >
            <QrCode size={15} /> Etikett drucken
          </button>
        </div>

        <div>
          <h3 className="mb-2 text-xs font-semibold tracking-wider text-mut uppercase">Letzte Bewegungen</h3>
          {!movements || movements.length === 0 ? (
            <p className="text-sm text-mut">Noch keine Buchungen für diesen Artikel.</p>
          ) : (
            <ul className="divide-y divide-line/60">
              {movements.map((m) => (
                <MovementRow
                  key={m.id}
                  movement={m}
                  title={
                    <>
                      {MOVEMENT_TYPE_LABELS[m.typ] ?? m.typ}
                      {m.notiz && <span className="text-mut">{` · ${m.notiz}`}</span>}
                    </>
                  }
                  after={<div className="text-xs text-mut tabular-nums">{`→ ${formatNumber(m.neuerBestand)}`}</div>}
                />
              ))}
            </ul>
          )}
        </div>
      </div>
    </Modal>
  );
}

function Figure({ caption, value, warn = false }: { caption: string; value: string; warn?: boolean }) {
  return (
    <div className="card p-3">
      <div className="text-xs text-mut uppercase">{caption}</div>
      <div className={`mt-1 text-lg font-bold tabular-nums ${warn ? "text-warn" : ""}`}>{value}</div>
    </div>
  );
}
