// The seven tools the model may call, in the vendor's tool format. Every
// direct model request carries all of them; the executor carries them out.

export interface ToolProperty {
  type: "string" | "number";
  description: string;
}

export interface AssistantToolDefinition {
  name: AssistantToolName;
  description: string;
  input_schema: {
    type: "object";
    properties: Record<string, ToolProperty>;
    required: string[];
  };
}

export type AssistantToolName =
  | "sektion_anlegen"
  | "artikel_anlegen"
  | "bestand_buchen"
  | "artikel_suchen"
  | "lagerstatus"
  | "bestellvorschlaege"
  | "lagerleiter_bericht";

const text = (description: string): ToolProperty => ({ type: "string", description });
const number = (description: string): ToolProperty => ({ type: "number", description });

export const ASSISTANT_TOOLS: readonly AssistantToolDefinition[] = [
  {
    name: "sektion_anlegen",
    description:
      'Legt eine neue Lagersektion (Kategorie) an, z. B. "Rohre" oder "Platten". Existiert die Sektion bereits, wird sie wiederverwendet.',
    input_schema: {
      type: "object",
      properties: { name: text("Name der Sektion") },
      required: ["name"],
    },
  },
  {
    name: "artikel_anlegen",
    description: "Legt einen neuen Artikel im Lager an. Die Sektion wird automatisch erstellt, falls sie noch nicht existiert.",
    input_schema: {
      type: "object",
      properties: {
        name: text("Bezeichnung des Artikels"),
        sektion: text('Name der Sektion, z. B. "Rohre"'),
        artikelnummer: text("Artikelnummer; wird automatisch vergeben, wenn nicht angegeben"),
        menge: number("Anfangsbestand (Standard: 0)"),
        einheit: text("Einheit, z. B. Stück, m, kg, Platte (Standard: Stück)"),
        mindestbestand: number("Mindestbestand für Warnungen"),
        lagerort: text('Lagerort, z. B. "Halle 1 \u00b7 Regal A2"'),
        ekPreis: number("Einkaufspreis in Euro pro Einheit"),
        vkPreis: number("Verkaufspreis in Euro pro Einheit"),
        lieferant: text("Lieferant des Artikels"),
      },
      required: ["name", "sektion"],
    },
  },
  {
    name: "bestand_buchen",
    description:
      "Bucht eine Entnahme (negatives delta) oder einen Zugang (positives delta) auf einen Artikel. Der Artikel wird per Artikelnummer oder Namen gefunden.",
    input_schema: {
      type: "object",
      properties: {
        artikel: text("Artikelnummer oder (Teil des) Artikelnamens"),
        delta: number("Mengenänderung: negativ = Entnahme, positiv = Zugang"),
        notiz: text("Optionale Notiz, z. B. Auftragsnummer"),
      },
      required: ["artikel", "delta"],
    },
  },
  {
    name: "artikel_suchen",
    description:
      "Durchsucht das Lager nach Artikeln (Artikelnummer, Name oder Lagerort) und liefert die aktuellen Bestände. Immer nutzen, bevor du Fragen zum Bestand beantwortest.",
    input_schema: {
      type: "object",
      properties: { suchbegriff: text("Suchbegriff; leer lassen für alle Artikel (max. 20 Treffer)") },
      required: [],
    },
  },
  {
    name: "lagerstatus",
    description:
      "Liefert eine Übersicht über das gesamte Lager: Sektionen mit Artikelanzahl, Gesamtwert und alle Artikel unter Mindestbestand.",
    input_schema: { type: "object", properties: {}, required: [] },
  },
  {
    name: "bestellvorschlaege",
    description:
      'Berechnet für alle Artikel den Verbrauch pro Tag (aus den Entnahmen der letzten 60 Tage), die Reichweite in Tagen und einen Bestellvorschlag. Liefert alle Artikel, die nachbestellt werden sollten \u2013 mit Lieferant und EK-Preis. Nutze dieses Tool für Fragen wie "Was muss nachbestellt werden?" oder "Wie lange reicht der Bestand?".',
    input_schema: { type: "object", properties: {}, required: [] },
  },
  {
    name: "lagerleiter_bericht",
    description:
      'Der Chef-Überblick: Gesamtzahlen, Lagerwert, Nachbestellbedarf, Ladenhüter (Artikel ohne Entnahme seit 180 Tagen und deren gebundenes Kapital) sowie die meistverbrauchten Artikel der letzten 30 Tage. Nutze dieses Tool für Fragen wie "Wie sieht unser Lager aus?", "Wo verlieren wir Geld?" oder "Welche Artikel liegen nur rum?".',
    input_schema: { type: "object", properties: {}, required: [] },
  },
];
