// Purchase orders ("Bestellungen"): one table per supplier with net totals.

import { formatFullDate, formatMoney, formatNumber } from "@/shared/format";
import type { OrderPosition } from "@/store";
import { escapeHtml, openPrintWindow, type PrintDocument } from "./window";

export const NO_SUPPLIER = "Ohne Lieferanten-Zuordnung";

export interface SupplierGroup {
  lieferant: string;
  positionen: OrderPosition[];
}

/** Groups by trimmed supplier (case counts), in order of first occurrence. */
export function groupBySupplier(positions: readonly OrderPosition[]): SupplierGroup[] {
  const groups = new Map<string, SupplierGroup>();
  for (const p of positions) {
    const key = (p.artikel.lieferant ?? "").trim() || NO_SUPPLIER;
    let group = groups.get(key);
    if (!group) {
      group = { lieferant: key, positionen: [] };
      groups.set(key, group);
    }
    group.positionen.push(p);
  }
  return [...groups.values()];
}

function groupSection(group: SupplierGroup): string {
  let total = 0;
  const rows = group.positionen.map((p) => {
    const a = p.artikel;
    const price = a.ekPreis;
    let priceCell = "–";
    let sumCell = "–";
    if (price != null) {
      const sum = p.menge * price;
      total += sum;
      priceCell = formatMoney(price);
      sumCell = formatMoney(sum);
    }
    return (
      "<tr>" +
      `<td>${escapeHtml(a.artikelnummer)}</td>` +
      `<td>${escapeHtml(a.name)}</td>` +
      `<td class="r">${formatNumber(p.menge)} ${escapeHtml(a.einheit)}</td>` +
      `<td class="r">${priceCell}</td>` +
      `<td class="r">${sumCell}</td>` +
      "</tr>\n"
    );
  });
  return (
    `<h2 style="font-size:15px;margin:24px 0 6px">Bestellung an: ${escapeHtml(group.lieferant)}</h2>\n` +
    "<table>\n<thead><tr>" +
    '<th>Artikelnr.</th><th>Artikel</th><th class="r">Menge</th><th class="r">EK-Preis</th><th class="r">Summe</th>' +
    "</tr></thead>\n<tbody>\n" +
    rows.join("") +
    "</tbody>\n" +
    `<tfoot><tr><td colspan="4" class="r"><b>Gesamt (netto)</b></td><td class="r"><b>${formatMoney(total)}</b></td></tr></tfoot>\n` +
    "</table>\n"
  );
}

export function buildPurchaseOrders(positions: readonly OrderPosition[], dateLine: string): PrintDocument {
  const groups = groupBySupplier(positions);
  const body =
    "<h1>Bestellungen</h1>\n" +
    `<p class="sub">Kistenbote · ${dateLine} · ${positions.length} Position(en), ${groups.length} Lieferant(en)</p>\n` +
    groups.map(groupSection).join("");
  return { title: "Bestellungen", body };
}

export function printPurchaseOrders(positions: readonly OrderPosition[]): void {
  const doc = buildPurchaseOrders(positions, formatFullDate(new Date()));
  openPrintWindow(doc.title, doc.body);
}
