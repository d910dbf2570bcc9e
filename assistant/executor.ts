// Carries out one tool call of the model against the store and answers with
// compact JSON text. Failures the tools recognise come back as a `fehler`
// object; errors of the store operations are left to the conversation loop.

import {
  ArticleDisplayName,
  DEFAULT_UNIT,
  allArticles,
  allSections,
  bookMovement,
  computeReorderSuggestions,
  createArticle,
  ensureSection,
  findArticleByNumber,
  isCritical,
  movementsSince,
  stockValue,
  type Article,
} from "@/store";
import { formatNumber } from "@/shared/format";
import { plainDecimal } from "@/shared/format";
import { roundCents, stockText } from "./resultForms";
import {
  ToolInputError,
  asToolInput,
  optionalNumber,
  optionalText,
  requiredNumber,
  requiredText,
  type ToolInput,
} from "./toolInput";

/** What a tool answers when it recognises a failure. */
export interface AssistantToolError {
  fehler: string;
  treffer?: string[];
}

const DAY_MS = 24 * 60 * 60 * 1000;
export const TOP_CONSUMER_WINDOW_MS = 30 * DAY_MS; // 2,592,000,000
export const SLOW_MOVER_MS = 180 * DAY_MS; // 15,552,000,000
const SEARCH_LIMIT = 20;
const AMBIGUOUS_SHOWN = 5;
const SLOW_MOVERS_SHOWN = 10;
const TOP_CONSUMERS_SHOWN = 5;

// Locale-independent lower-casing of the whole text, no trimming.
const fold = (s: string) => s.toLowerCase();

const stockOf = (a: Article) => stockText(a.menge, a.einheit);
const totalValue = (articles: Iterable<Article>) => {
  let sum = 0;
  for (const a of articles) sum += stockValue(a);
  return sum;
};

async function sektionAnlegen(input: ToolInput) {
  const name = requiredText(input, "name");
  return { ok: true, sektionId: await ensureSection(name), name };
}

// Milliseconds since 1970, last six digits with leading zeros.
const automaticNumber = () => `ART-${String(Date.now()).slice(-6).padStart(6, "0")}`;

async function artikelAnlegen(input: ToolInput): Promise<object> {
  // Every input is checked before the section is made, so a refused input writes nothing.
  const name = requiredText(input, "name");
  const sektion = requiredText(input, "sektion");
  const nummerInput = optionalText(input, "artikelnummer");
  const menge = optionalNumber(input, "menge") ?? 0;
  const einheit = optionalText(input, "einheit") ?? DEFAULT_UNIT;
  const mindestbestand = optionalNumber(input, "mindestbestand") ?? null;
  const lagerort = optionalText(input, "lagerort") ?? "";
  const ekPreis = optionalNumber(input, "ekPreis") ?? null;
  const vkPreis = optionalNumber(input, "vkPreis") ?? null;
  const lieferant = optionalText(input, "lieferant") ?? "";

  const sectionId = await ensureSection(sektion);
  const artikelnummer = nummerInput?.trim() || automaticNumber();
  if (await findArticleByNumber(artikelnummer)) {
    return { fehler: `Die Artikelnummer ${artikelnummer} existiert bereits.` } satisfies AssistantToolError;
  }
  const id = await createArticle({
    artikelnummer,
    name,
    sectionId,
    menge,
    einheit,
    mindestbestand,
    lagerort,
    ekPreis,
    vkPreis,
    lieferant,
    gewicht: null,
    masse: "",
    bild: null,
    notiz: "",
  });
  return { ok: true, id, artikelnummer, name, sektion, bestand: menge };
}

async function bestandBuchen(input: ToolInput): Promise<object> {
  const artikel = requiredText(input, "artikel");
  const delta = requiredNumber(input, "delta");
  const notiz = optionalText(input, "notiz") ?? "KI-Assistent";

  const wanted = fold(artikel);
  const articles = await allArticles();
  let matches = articles.filter((a) => fold(a.artikelnummer) === wanted);
  if (matches.length === 0) matches = articles.filter((a) => fold(a.name).includes(wanted));
  if (matches.length === 0) return { fehler: `Kein Artikel zu "${artikel}" gefunden.` } satisfies AssistantToolError;
  if (matches.length > 1) {
    return {
      fehler: "Mehrere Artikel gefunden \u2013 bitte präzisieren.",
      treffer: matches.slice(0, AMBIGUOUS_SHOWN).map(ArticleDisplayName),
    } satisfies AssistantToolError;
  }
  const [article] = matches;
  const neuerBestand = await bookMovement(article.id, delta, delta < 0 ? "entnahme" : "zugang", notiz);
  return { ok: true, artikel: ArticleDisplayName(article), delta, neuerBestand, einheit: article.einheit };
}

async function artikelSuchen(input: ToolInput) {
  const wanted = fold(optionalText(input, "suchbegriff") ?? "");
  const [sections, articles] = await Promise.all([allSections(), allArticles()]);
  const sectionNames = new Map(sections.map((s) => [s.id, s.name]));
  const hits: Article[] = [];
  for (const a of articles) {
    if (hits.length === SEARCH_LIMIT) break;
    if (wanted === "" || fold(a.artikelnummer).includes(wanted) || fold(a.name).includes(wanted) || fold(a.lagerort).includes(wanted)) {
      hits.push(a);
    }
  }
  return hits.map((a) => ({
    artikelnummer: a.artikelnummer,
    name: a.name,
    sektion: sectionNames.get(a.sectionId) ?? null,
    bestand: stockOf(a),
    mindestbestand: a.mindestbestand ?? null,
    lagerort: a.lagerort,
    lieferant: a.lieferant || null,
    ekPreisEuro: a.ekPreis ?? null,
    unterMindestbestand: isCritical(a),
  }));
}

async function lagerstatus() {
  const [sections, articles] = await Promise.all([allSections(), allArticles()]);
  const perSection = new Map<number, number>();
  for (const a of articles) perSection.set(a.sectionId, (perSection.get(a.sectionId) ?? 0) + 1);
  return {
    sektionen: sections.map((s) => ({ name: s.name, artikel: perSection.get(s.id) ?? 0 })),
    artikelGesamt: articles.length,
    gesamtwertEuro: roundCents(totalValue(articles)),
    unterMindestbestand: articles
      .filter(isCritical)
      .map((a) => `${ArticleDisplayName(a)} (${stockOf(a)}, Minimum ${plainDecimal(a.mindestbestand!)})`),
  };
}

async function bestellvorschlaege() {
  const suggestions = await computeReorderSuggestions();
  if (suggestions.length === 0) return { meldung: "Aktuell muss nichts nachbestellt werden." };
  return suggestions.map((s) => ({
    artikel: ArticleDisplayName(s.artikel),
    bestand: stockOf(s.artikel),
    mindestbestand: s.artikel.mindestbestand ?? null,
    verbrauchProTag: s.verbrauchProTag,
    reichweiteTage: s.reichweiteTage,
    bestellvorschlag: `${formatNumber(s.vorschlag)} ${s.artikel.einheit}`,
    lieferant: s.artikel.lieferant || null,
    ekPreisEuro: s.artikel.ekPreis ?? null,
    unterMindestbestand: s.kritisch,
  }));
}

async function lagerleiterBericht() {
  const now = Date.now();
  // Whether an article is a slow mover, what it withdrew in 30 days and the
  // 30-day count all depend only on movements of the last 180 days (and any
  // dated later), so only those are read, through the time index.
  const [articles, recent] = await Promise.all([allArticles(), movementsSince(new Date(now - SLOW_MOVER_MS))]);
  // The time index hands them over in time order; the sums are made in key
  // order, which times out of id order (a restore, a clock change) would break.
  recent.sort((x, y) => x.id - y.id);
  let bewegungenLetzte30Tage = 0;
  const withdrewWithinHalfYear = new Set<number>();
  const withdrawn30 = new Map<number, { menge: number; firstId: number }>();
  for (const m of recent) {
    const age = now - m.createdAt.getTime();
    const within30 = age <= TOP_CONSUMER_WINDOW_MS;
    if (within30) bewegungenLetzte30Tage++;
    if (m.typ !== "entnahme") continue;
    withdrewWithinHalfYear.add(m.articleId);
    if (!within30) continue;
    const entry = withdrawn30.get(m.articleId);
    if (entry) {
      entry.menge += Math.abs(m.delta);
      entry.firstId = Math.min(entry.firstId, m.id);
    } else {
      withdrawn30.set(m.articleId, { menge: Math.abs(m.delta), firstId: m.id });
    }
  }

  const slowMovers = articles.filter((a) => a.menge > 0 && !withdrewWithinHalfYear.has(a.id));
  const byId = new Map(articles.map((a) => [a.id, a]));
  // Equal quantities: the article whose first withdrawal in the window was booked first (lowest id).
  const top = [...withdrawn30]
    .sort(([, a], [, b]) => b.menge - a.menge || a.firstId - b.firstId)
    .slice(0, TOP_CONSUMERS_SHOWN);

  return {
    artikelGesamt: articles.length,
    lagerwertEuro: roundCents(totalValue(articles)),
    bewegungenLetzte30Tage,
    nachbestellen: articles.filter(isCritical).map(ArticleDisplayName),
    ladenhueter: {
      anzahl: slowMovers.length,
      definition: "Bestand vorhanden, aber keine Entnahme seit mindestens 180 Tagen",
      gebundenesKapitalEuro: roundCents(totalValue(slowMovers)),
      artikel: slowMovers.slice(0, SLOW_MOVERS_SHOWN).map((a) => ({
        artikel: ArticleDisplayName(a),
        bestand: stockOf(a),
        wertEuro: roundCents(stockValue(a)),
      })),
    },
    topVerbraucher30Tage: top.map(([id, { menge }]) => {
      const a = byId.get(id);
      return { artikel: a ? ArticleDisplayName(a) : `#${id}`, entnommen30Tage: menge };
    }),
  };
}

const TOOLS: Readonly<Record<string, (input: ToolInput) => Promise<unknown>>> = {
  sektion_anlegen: sektionAnlegen,
  artikel_anlegen: artikelAnlegen,
  bestand_buchen: bestandBuchen,
  artikel_suchen: artikelSuchen,
  lagerstatus,
  bestellvorschlaege,
  lagerleiter_bericht: lagerleiterBericht,
};

/**
 * Runs the tool `name` with the model's `input` and returns the result as JSON
 * text. Recognised failures are answered, never raised; a store error is raised.
 */
export async function executeAssistantTool(name: string, input: unknown): Promise<string> {
  const tool = Object.hasOwn(TOOLS, name) ? TOOLS[name] : undefined;
  if (!tool) return JSON.stringify({ fehler: `Unbekanntes Tool: ${String(name)}` } satisfies AssistantToolError);
  try {
    return JSON.stringify(await tool(asToolInput(input)));
  } catch (err) {
    if (err instanceof ToolInputError) return JSON.stringify({ fehler: err.message } satisfies AssistantToolError);
    throw err;
  }
}
