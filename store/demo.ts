// The example business a new user can load from the dashboard: four sections,
// fourteen articles and four bookings, written through the store's operations
// inside one transaction, so a run is stored whole or not at all.

import { bookMovement, createArticle, ensureSection } from "./booking";
import { getDb } from "./db";
import { currentUserName } from "./meta";
import { findArticleByNumber } from "./queries";
import type { MovementType } from "./vocabulary";

const SECTIONS = ["Rohre", "Platten", "Eisen & Stahl", "Schrauben & Kleinteile"] as const;
type DemoSection = (typeof SECTIONS)[number];

interface DemoArticle {
  artikelnummer: string;
  name: string;
  section: DemoSection;
  menge: number;
  einheit: string;
  mindestbestand: number;
  lagerort: string;
  ekPreis: number;
  notiz: string;
}

const ARTICLES: DemoArticle[] = [
  { artikelnummer: "R-1001", name: "PVC-U Rohr DN 50", section: "Rohre", menge: 42, einheit: "m", mindestbestand: 15, lagerort: "Halle 1 · Regal A2", ekPreis: 4.9, notiz: "" },
  { artikelnummer: "R-1002", name: "PVC-U Rohr DN 110", section: "Rohre", menge: 12, einheit: "m", mindestbestand: 20, lagerort: "Halle 1 · Regal A3", ekPreis: 9.8, notiz: "Nachbestellen bei Kunststoff-Nord" },
  { artikelnummer: "R-1003", name: "PE-HD Rohr d63", section: "Rohre", menge: 60, einheit: "m", mindestbestand: 25, lagerort: "Halle 1 · Regal A4", ekPreis: 3.6, notiz: "" },
  { artikelnummer: "R-1004", name: "PP Rohr DN 75", section: "Rohre", menge: 28, einheit: "m", mindestbestand: 10, lagerort: "Halle 1 · Regal A5", ekPreis: 6.2, notiz: "" },
  { artikelnummer: "P-2001", name: "PE-HD Platte 10 mm (2×1 m)", section: "Platten", menge: 14, einheit: "Platte", mindestbestand: 5, lagerort: "Halle 2 · Fach B1", ekPreis: 68, notiz: "" },
  { artikelnummer: "P-2002", name: "PP Platte 8 mm (2×1 m)", section: "Platten", menge: 4, einheit: "Platte", mindestbestand: 6, lagerort: "Halle 2 · Fach B2", ekPreis: 54, notiz: "" },
  { artikelnummer: "P-2003", name: "PVC Hartplatte 5 mm (2×1 m)", section: "Platten", menge: 9, einheit: "Platte", mindestbestand: 4, lagerort: "Halle 2 · Fach B3", ekPreis: 47.5, notiz: "" },
  { artikelnummer: "P-2004", name: "POM Platte 20 mm (1×1 m)", section: "Platten", menge: 3, einheit: "Platte", mindestbestand: 2, lagerort: "Halle 2 · Fach B5", ekPreis: 189, notiz: "Teuer – nur auf Bestellung" },
  { artikelnummer: "E-3001", name: "Flachstahl 40×5 mm (6 m)", section: "Eisen & Stahl", menge: 25, einheit: "Stange", mindestbestand: 8, lagerort: "Außenlager · Gestell C1", ekPreis: 21, notiz: "" },
  { artikelnummer: "E-3002", name: "Winkelstahl 50×50×5 mm (6 m)", section: "Eisen & Stahl", menge: 12, einheit: "Stange", mindestbestand: 5, lagerort: "Außenlager · Gestell C2", ekPreis: 32, notiz: "" },
  { artikelnummer: "E-3003", name: "Rundstahl Ø 20 mm (3 m)", section: "Eisen & Stahl", menge: 7, einheit: "Stange", mindestbestand: 10, lagerort: "Außenlager · Gestell C3", ekPreis: 14.5, notiz: "" },
  { artikelnummer: "K-4001", name: "Schrauben M8×40 VA (Pack à 100)", section: "Schrauben & Kleinteile", menge: 18, einheit: "Paket", mindestbestand: 5, lagerort: "Werkstatt · Schrank D1", ekPreis: 12.9, notiz: "" },
  { artikelnummer: "K-4002", name: "Muttern M8 VA (Pack à 100)", section: "Schrauben & Kleinteile", menge: 11, einheit: "Paket", mindestbestand: 5, lagerort: "Werkstatt · Schrank D1", ekPreis: 7.4, notiz: "" },
  { artikelnummer: "K-4003", name: "Kabelbinder 300 mm (Pack à 100)", section: "Schrauben & Kleinteile", menge: 3, einheit: "Paket", mindestbestand: 4, lagerort: "Werkstatt · Schrank D2", ekPreis: 5.9, notiz: "" },
];

const BOOKINGS: { artikelnummer: string; delta: number; typ: MovementType; notiz: string }[] = [
  { artikelnummer: "R-1001", delta: -6, typ: "entnahme", notiz: "Auftrag 26-118" },
  { artikelnummer: "P-2001", delta: -2, typ: "entnahme", notiz: "Auftrag 26-121" },
  { artikelnummer: "R-1003", delta: 20, typ: "zugang", notiz: "Lieferung Kunststoff-Nord" },
  { artikelnummer: "K-4001", delta: -1, typ: "entnahme", notiz: "Werkstatt" },
];

function supplierFor(artikelnummer: string): string {
  if (artikelnummer.startsWith("E-")) return "Stahlhandel Quarnholt";
  if (artikelnummer.startsWith("K-")) return "Vessler";
  return "Kunststoff-Nord GmbH";
}

/** Purchase price × 1.35 to the cent, halves up, on the double product. */
function demoSellingPrice(ekPreis: number | null): number | null {
  return ekPreis == null ? null : Math.round(1.35 * ekPreis * 100) / 100;
}

async function seedSteps(): Promise<void> {
  const sectionIds = new Map<DemoSection, number>();
  for (const name of SECTIONS) sectionIds.set(name, await ensureSection(name));

  for (const a of ARTICLES) {
    if (await findArticleByNumber(a.artikelnummer)) continue;
    await createArticle({
      artikelnummer: a.artikelnummer,
      name: a.name,
      sectionId: sectionIds.get(a.section)!,
      menge: a.menge,
      einheit: a.einheit,
      mindestbestand: a.mindestbestand,
      lagerort: a.lagerort,
      ekPreis: a.ekPreis,
      vkPreis: demoSellingPrice(a.ekPreis),
      lieferant: supplierFor(a.artikelnummer),
      gewicht: null,
      masse: "",
      bild: null,
      notiz: a.notiz,
    });
  }

  for (const b of BOOKINGS) {
    const article = await findArticleByNumber(b.artikelnummer);
    if (article) await bookMovement(article.id, b.delta, b.typ, b.notiz);
  }
}

// The operations join the surrounding transaction. It also keeps a run in
// another window from interleaving: that one starts after this one committed
// and finds its sections and articles.
async function seed(): Promise<void> {
  // Read first, so the booking person is known before the transaction opens.
  await currentUserName();
  const db = getDb();
  await db.transaction("rw", [db.sections, db.articles, db.movements, db.meta], seedSteps);
}

let running: Promise<void> | null = null;

/** Loads the demo data; a call while a run is under way joins that run instead of starting another. */
export function seedDemoData(): Promise<void> {
  running ??= seed().finally(() => {
    running = null;
  });
  return running;
}
