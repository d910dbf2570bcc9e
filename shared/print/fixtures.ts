// Small record builders for the print document tests.

import type { Article, OrderPosition } from "@/store";

export function article(overrides: Partial<Article> = {}): Article {
  return {
    id: 1,
    artikelnummer: "A-1",
    name: "Schraube",
    sectionId: 1,
    menge: 0,
    einheit: "Stück",
    mindestbestand: null,
    lagerort: "",
    ekPreis: null,
    vkPreis: null,
    lieferant: "",
    gewicht: null,
    masse: "",
    bild: null,
    notiz: "",
    createdAt: new Date(2026, 0, 1),
    updatedAt: new Date(2026, 0, 1),
    ...overrides,
  };
}

export function position(menge: number, overrides: Partial<Article> = {}): OrderPosition {
  return { artikel: article(overrides), menge };
}
