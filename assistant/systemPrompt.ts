// The system prompt of a turn: six fixed lines and the store's current counts.

import { allArticles, allSections, isCritical } from "@/store";

const FIXED_LINES = [
  "Du bist der KI-Assistent von Kistenbote, einer Lagerverwaltung mit Inventur.",
  "Antworte kurz, freundlich und auf Deutsch.",
  "Nutze für alle Fragen zum Lager und für alle Änderungen die bereitgestellten Tools \u2013 rate niemals Bestände.",
  "Entnahmen buchst du mit negativem delta, Zugänge mit positivem delta.",
  'Für Chef-Fragen ("Wie sieht unser Lager aus?", "Wo verlieren wir Geld?") nutze lagerleiter_bericht; für Nachschub-Fragen bestellvorschlaege.',
  "Bestätige ausgeführte Aktionen konkret (Artikel, Menge, neuer Bestand).",
] as const;

export function contextLine(sectionNames: readonly string[], articleCount: number, criticalCount: number): string {
  const names = sectionNames.join(", ") || "noch keine";
  return `Aktueller Kontext: ${sectionNames.length} Sektionen (${names}), ${articleCount} Artikel, davon ${criticalCount} unter Mindestbestand.`;
}

export async function buildSystemPrompt(): Promise<string> {
  const [sections, articles] = await Promise.all([allSections(), allArticles()]);
  let critical = 0;
  for (const a of articles) if (isCritical(a)) critical++;
  return [...FIXED_LINES, contextLine(sections.map((s) => s.name), articles.length, critical)].join("\n");
}
