// What each watched page must show, computed from the database's tables as
// read raw (dates as ISO text) and from the little page state the check itself
// drove (filters typed, counts entered). An independent, small implementation:
// nothing here imports the app.

import {
  critical,
  formatDateTime,
  formatMoney,
  formatNumber,
  localMidnight,
  parseDecimal,
  plainDecimal,
  round3,
  signedQuantity,
} from "./format.mjs";

const numericCollator = new Intl.Collator("de", { numeric: true });
const plainCollator = new Intl.Collator("de");
export const byNumber = (a, b) => numericCollator.compare(a.artikelnummer, b.artikelnummer);

const ms = (iso) => new Date(iso).getTime();
const stockText = (a) => `${formatNumber(a.menge)} ${a.einheit}`;
const value = (a) => a.menge * (a.ekPreis ?? 0);

/** Movements newest first: later createdAt first, equal times higher id first. */
export function newestFirst(movements) {
  return [...movements].sort((a, b) => ms(b.createdAt) - ms(a.createdAt) || b.id - a.id);
}

/** Today's movements: strictly after local midnight of `now`. */
export function todayCount(movements, now) {
  const midnight = localMidnight(now);
  return movements.filter((m) => ms(m.createdAt) > midnight).length;
}

/**
 * The dashboard. `todayAlso`: further counts that "Bewegungen heute" may show
 * (after the day turned, until the next movement makes the page count again).
 */
export function expectDashboard(t, now, todayAlso = []) {
  if (t.sections.length === 0 && t.articles.length === 0) return { view: "welcome" };
  const crit = t.articles.filter(critical);
  let sum = 0;
  for (const a of t.articles) sum += value(a);
  const counts = new Map();
  for (const a of t.articles) counts.set(a.sectionId, (counts.get(a.sectionId) ?? 0) + 1);
  const today = String(todayCount(t.movements, now));
  return {
    view: "dashboard",
    stats: [
      ["Artikel", String(t.articles.length), `in ${t.sections.length} Sektionen`],
      ["Lagerwert", formatMoney(sum), "Menge × EK-Preis"],
      ["Unter Mindestbestand", String(crit.length), crit.length > 0 ? "Nachschub prüfen" : "Alles im grünen Bereich"],
      ["Bewegungen heute", todayAlso.length ? { anyOf: [today, ...todayAlso.map(String)] } : today, "Zu- & Abgänge"],
    ],
    critical: crit.slice(0, 6).map((a) => ({
      name: a.name,
      detail: `${a.artikelnummer} · ${a.lagerort || "kein Lagerort"}`,
      figure: `${formatNumber(a.menge)} / min. ${formatNumber(a.mindestbestand)} ${a.einheit}`,
    })),
    latest: newestFirst(t.movements)
      .slice(0, 8)
      .map((m) => ({ label: m.label, time: formatDateTime(m.createdAt), delta: signedQuantity(m.delta, m.einheit), up: m.delta >= 0 })),
    chips: t.sections.map((s) => `${s.name}(${counts.get(s.id) ?? 0})`),
  };
}

export const SORT_KEYS = ["nummer", "name", "bestand", "wert"];

/** The articles listed by the articles page for its filter state, in its order. */
export function listedArticles(articles, view) {
  const needle = view.suche.trim().toLowerCase();
  const kept = articles.filter(
    (a) =>
      (view.sectionId === null || a.sectionId === view.sectionId) &&
      (!view.nurKritische || critical(a)) &&
      (needle === "" || [a.artikelnummer, a.name, a.lagerort, a.notiz].some((f) => (f ?? "").toLowerCase().includes(needle))),
  );
  const order = {
    nummer: byNumber,
    name: (a, b) => plainCollator.compare(a.name, b.name),
    bestand: (a, b) => a.menge - b.menge,
    wert: (a, b) => value(b) - value(a),
  }[view.sortKey];
  return kept.sort(order);
}

/** The one article whose number equals the text (trimmed, either case), or null. */
export function uniqueByNumber(articles, text) {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return null;
  const hits = articles.filter((a) => a.artikelnummer.toLowerCase() === wanted);
  return hits.length === 1 ? hits[0] : null;
}

/** The articles page: counting line, chips, rows and the empty text. */
export function expectArticles(t, view) {
  const sections = new Map(t.sections.map((s) => [s.id, s]));
  const listed = listedArticles(t.articles, view);
  return {
    heading: "Artikel",
    count: `${listed.length} von ${t.articles.length}`,
    chips: [
      ["Alle", view.sectionId === null && !view.nurKritische],
      ...t.sections.map((s) => [s.name, view.sectionId === s.id]),
      ["Nur kritische", view.nurKritische],
    ],
    sort: view.sortKey,
    rows: listed.map((a) => ({
      nummer: a.artikelnummer,
      name: a.name,
      notiz: a.notiz,
      sektion: sections.get(a.sectionId)?.name ?? "–",
      lagerort: a.lagerort || "–",
      bestand: stockText(a),
      kritisch: critical(a),
      title: a.mindestbestand !== null && a.mindestbestand !== undefined ? `Mindestbestand: ${formatNumber(a.mindestbestand)} ${a.einheit}` : null,
    })),
    empty: listed.length > 0 ? null : t.articles.length === 0 ? "Noch keine Artikel – leg den ersten an!" : "Keine Treffer für diese Suche/Filter.",
  };
}

const WINDOW_MS = 60 * 24 * 3600 * 1000;

/** Reorder suggestions at `now`: critical first, then by coverage, ties in id order. */
export function suggestions(t, now) {
  const from = now - WINDOW_MS;
  const used = new Map();
  for (const m of t.movements) {
    if (m.typ !== "entnahme" || ms(m.createdAt) <= from) continue;
    used.set(m.articleId, (used.get(m.articleId) ?? 0) + Math.abs(m.delta));
  }
  const out = [];
  for (const a of t.articles) {
    const rate = (used.get(a.id) ?? 0) / 60;
    const reichweite = rate > 0 ? Math.floor(a.menge / rate) : null;
    const kritisch = critical(a);
    if (!kritisch && (reichweite === null || reichweite > 21)) continue;
    const vorschlag = round3(Math.max(2 * (a.mindestbestand ?? 0) - a.menge, 30 * rate, 0));
    out.push({ a, rate: round3(rate), reichweite, vorschlag, kritisch });
  }
  const key = (s) => s.reichweite ?? 9999;
  return out.sort((x, y) => Number(y.kritisch) - Number(x.kritisch) || key(x) - key(y));
}

/**
 * The purchasing page. `prev`: the quantity texts and ticks the page held
 * after the last step ({ texts, ticked } as Maps by article id); an article
 * that stays in the list keeps them, a new one starts with its suggestion,
 * ticked. Returns the expectation and the state to keep.
 */
export function expectPurchasing(t, now, prev) {
  const list = suggestions(t, now);
  const texts = new Map();
  const ticked = new Map();
  for (const s of list) {
    texts.set(s.a.id, prev?.texts.has(s.a.id) ? prev.texts.get(s.a.id) : plainDecimal(s.vorschlag));
    ticked.set(s.a.id, prev?.ticked.has(s.a.id) ? prev.ticked.get(s.a.id) : true);
  }
  let positions = 0;
  let sum = 0;
  for (const s of list) {
    if (!ticked.get(s.a.id)) continue;
    const menge = parseDecimal(texts.get(s.a.id)) ?? 0;
    if (!(menge > 0)) continue;
    positions++;
    sum += menge * (s.a.ekPreis ?? 0);
  }
  const expected = {
    button: `Bestellungen drucken (${positions})`,
    buttonDisabled: positions === 0,
    view: list.length === 0 ? "empty" : "table",
    rows: list.map((s) => ({
      name: s.a.name,
      nummer: s.a.artikelnummer,
      bestand: stockText(s.a),
      kritisch: s.kritisch,
      min: s.a.mindestbestand !== null && s.a.mindestbestand !== undefined ? `min. ${formatNumber(s.a.mindestbestand)}` : null,
      verbrauch: s.rate > 0 ? formatNumber(s.rate) : "–",
      reichweite: s.reichweite === null ? "kein Verbrauch" : `≈ ${s.reichweite} Tage`,
      lieferant: s.a.lieferant || "–",
      ek: s.a.ekPreis !== null && s.a.ekPreis !== undefined ? formatMoney(s.a.ekPreis) : "–",
      menge: texts.get(s.a.id),
      ticked: ticked.get(s.a.id),
    })),
    footer:
      list.length === 0
        ? null
        : `${positions} Position(en) ausgewählt · Bestellwert ca. ${formatMoney(sum)} (netto) · Beim Drucken wird automatisch je Lieferant eine eigene Bestellung erstellt.`,
  };
  return { expected, state: { texts, ticked, ids: list.map((s) => s.a.id) } };
}

/** Whether a count entry counts, and the number it holds (null when none). */
export const isCounted = (entry) => entry !== undefined && entry !== "";

/** The positions a finish books now: counted articles with a number of 0 or more, in id order. */
export function stocktakePositions(articles, counts) {
  const out = [];
  for (const a of articles) {
    const entry = counts[String(a.id)];
    if (!isCounted(entry)) continue;
    const ist = parseDecimal(entry);
    if (ist === null || ist < 0) continue;
    const diff = round3(ist + 0 - a.menge);
    out.push({ article: a, soll: a.menge, ist: ist + 0, diff, wertdiff: round3(diff * (a.ekPreis ?? 0)) });
  }
  return out;
}

function rowStatus(entry, a) {
  if (!isCounted(entry)) return "Soll übernehmen";
  const n = parseDecimal(entry);
  if (n === null) return "ungültig";
  const diff = round3(n - a.menge);
  if (diff === 0) return "✓ stimmt";
  return `${diff > 0 ? "+" : ""}${formatNumber(diff)} ${a.einheit}`;
}

/** The stocktaking page: the start view with its history, or the count view of `running`. */
export function expectStocktake(t, running) {
  if (!running) {
    const history = [...t.inventuren].sort((a, b) => ms(b.finishedAt) - ms(a.finishedAt) || b.id - a.id);
    return {
      view: "start",
      startDisabled: t.articles.length === 0,
      emptyNote: t.articles.length === 0,
      history: history.map((s) => [
        formatDateTime(s.finishedAt),
        `${s.positionen.length} Positionen`,
        `${s.differenzen} Differenz(en)`,
        `Wertdifferenz ${formatMoney(s.wertdifferenz)}`,
      ]),
      noHistory: history.length === 0,
    };
  }
  const counted = t.articles.filter((a) => isCounted(running.counts[String(a.id)])).length;
  const total = t.articles.length;
  const percent = total > 0 ? Math.round((counted * 100) / total) : 0;
  const sections = [];
  for (const s of t.sections) {
    const rows = t.articles.filter((a) => a.sectionId === s.id).sort(byNumber);
    if (rows.length === 0) continue;
    sections.push({
      name: s.name,
      rows: rows.map((a) => {
        const entry = running.counts[String(a.id)];
        return {
          name: a.name,
          detail: `${a.artikelnummer} · ${a.lagerort || "kein Lagerort"}`,
          soll: `Soll: ${formatNumber(a.menge)} ${a.einheit}`,
          value: entry ?? "",
          status: rowStatus(entry, a),
        };
      }),
    });
  }
  return {
    view: "count",
    started: `Gestartet am ${formatDateTime(running.startedAt)}`,
    progress: `${counted} / ${total} gezählt (${percent} %)`,
    finishDisabled: counted === 0,
    sections,
  };
}

/** The settings page's section list with the article counts. */
export function expectSettings(t) {
  const counts = new Map();
  for (const a of t.articles) counts.set(a.sectionId, (counts.get(a.sectionId) ?? 0) + 1);
  return { sections: t.sections.map((s) => [s.name, `${counts.get(s.id) ?? 0} Artikel`]) };
}

export const MOVEMENT_LABELS = { zugang: "Zugang", entnahme: "Entnahme", inventur: "Inventur", neu: "Neu angelegt", korrektur: "Korrektur", import: "Import" };
export const JOURNAL_TYPES = ["alle", ...Object.keys(MOVEMENT_LABELS)];
const squash = (text) => text.replace(/[ \t\n\r]+/g, " ").trim();

/** The movements the journal lists for its filters: of the 300 newest, those of the kind whose label or note holds the text. */
export function journalRows(movements, view) {
  const needle = view.suche.trim().toLowerCase();
  return newestFirst(movements)
    .slice(0, 300)
    .filter((m) => (view.typ === "alle" || m.typ === view.typ) && (needle === "" || m.label.toLowerCase().includes(needle) || m.notiz.toLowerCase().includes(needle)));
}

/** The journal: its rows, the empty row, the footer line and its two filters. */
export function expectJournal(t, view) {
  const rows = journalRows(t.movements, view);
  return {
    view: "journal",
    typ: view.typ,
    suche: view.suche,
    rows: rows.map((m) => ({
      time: formatDateTime(m.createdAt),
      label: squash(m.label),
      up: m.delta >= 0,
      typ: MOVEMENT_LABELS[m.typ] ?? m.typ,
      notiz: squash(m.notiz) || "–",
      von: squash(m.von ?? "") || "–",
      menge: signedQuantity(m.delta, m.einheit),
      bestand: `${formatNumber(m.neuerBestand)} ${m.einheit}`,
      storno: m.typ !== "neu" && m.delta !== 0,
    })),
    empty: rows.length === 0 ? "Keine Bewegungen gefunden." : null,
    footer: `${rows.length} Bewegung(en) · es werden die letzten 300 angezeigt`,
  };
}
