// Small fixtures for tests of code that reads or writes the store.

import type { ArticleInput } from "./records";

/** A complete article input with harmless defaults; override what a test is about. */
export function articleInput(overrides: Partial<ArticleInput> = {}): ArticleInput {
  return {
    artikelnummer: "T-1",
    name: "Testartikel",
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
    ...overrides,
  };
}
