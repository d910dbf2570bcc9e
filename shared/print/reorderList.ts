// Reorder list ("Bestellliste") of the critical articles: refill to twice the minimum.

import { formatFullDate, formatNumber } from "@/shared/format";
import { reorderQuantity, type Article } from "@/store";
import { escapeHtml, openPrintWindow, type PrintDocument } from "./window";

export type SectionNames = ReadonlyMap<number, string>;

function row(a: Article, sectionNames: SectionNames): string {
  const unit = escapeHtml(a.einheit);
  const name = a.notiz
    ? `${escapeHtml(a.name)}<br><small style="color:#666">${escapeHtml(a.notiz)}</small>`
    : escapeHtml(a.name);
  const minimum = a.mindestbestand == null ? "–" : `${formatNumber(a.mindestbestand)} ${unit}`;
  return (
    "<tr>" +
    `<td>${escapeHtml(a.artikelnummer)}</td>` +
    `<td>${name}</td>` +
    `<td>${escapeHtml(sectionNames.get(a.sectionId) ?? "")}</td>` +
    `<td class="r">${formatNumber(a.menge)} ${unit}</td>` +
    `<td class="r">${minimum}</td>` +
    `<td class="r"><b>${formatNumber(reorderQuantity(a))} ${unit}</b></td>` +
    `<td>${escapeHtml(a.lagerort ?? "")}</td>` +
    "</tr>"
  );
}

export function buildReorderList(
  articles: readonly Article[],
  sectionNames: SectionNames,
  dateLine: string,
): PrintDocument {
  const body =
    "<h1>Bestellliste</h1>\n" +
    `<p class="sub">Kistenbote · ${dateLine} · ${articles.length} Artikel unter Mindestbestand (Vorschlag: Auffüllen auf das Doppelte des Mindestbestands)</p>\n` +
    "<table>\n<thead><tr>" +
    '<th>Artikelnr.</th><th>Artikel</th><th>Sektion</th><th class="r">Bestand</th><th class="r">Mindestbestand</th><th class="r">Bestellmenge</th><th>Lagerort</th>' +
    "</tr></thead>\n<tbody>\n" +
    articles.map((a) => row(a, sectionNames) + "\n").join("") +
    "</tbody>\n</table>";
  return { title: "Bestellliste", body };
}

export function printReorderList(articles: readonly Article[], sectionNames: SectionNames): void {
  const doc = buildReorderList(articles, sectionNames, formatFullDate(new Date()));
  openPrintWindow(doc.title, doc.body);
}
