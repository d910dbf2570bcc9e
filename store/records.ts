// Record types of the inventory database and of the values the store hands out.

import type { MovementType } from "./vocabulary";

export interface Section {
  id: number;
  name: string;
  /** "#" and six lower-case hexadecimal digits. */
  farbe: string;
  createdAt: Date;
}

export interface Article {
  id: number;
  artikelnummer: string;
  name: string;
  sectionId: number;
  /** Current stock in `einheit`. */
  menge: number;
  einheit: string;
  /** null = no minimum; 0 is a real minimum. */
  mindestbestand: number | null;
  lagerort: string;
  /** EUR per unit, null = none. */
  ekPreis: number | null;
  vkPreis: number | null;
  lieferant: string;
  /** kg per unit, null = none. */
  gewicht: number | null;
  masse: string;
  /** JPEG photo, null = none. */
  bild: Blob | null;
  notiz: string;
  createdAt: Date;
  updatedAt: Date;
}

/** What `createArticle` takes: every article field except id and time stamps. */
export type ArticleInput = Omit<Article, "id" | "createdAt" | "updatedAt">;

/** What `updateArticle` writes: every field but stock, id and time stamps. */
export type ArticleMasterData = Omit<ArticleInput, "menge">;

export interface Movement {
  id: number;
  /** Kept after the article is deleted. */
  articleId: number;
  /** `ArticleDisplayName` at booking time. */
  label: string;
  einheit: string;
  /** Signed change that really took place. */
  delta: number;
  neuerBestand: number;
  typ: MovementType;
  notiz: string;
  /** Who booked; "" when nobody is known. */
  von: string;
  createdAt: Date;
}

export interface StocktakePosition {
  artikelnummer: string;
  name: string;
  einheit: string;
  soll: number;
  ist: number;
  diff: number;
  wertdiff: number;
}

export interface StocktakeRecord {
  id: number;
  startedAt: Date;
  finishedAt: Date;
  positionen: StocktakePosition[];
  differenzen: number;
  wertdifferenz: number;
}

export interface MetaEntry {
  key: string;
  /** Text; JSON text where the value is structured. */
  wert: string;
}

/** JSON text stored under the meta key "konto". */
export interface LocalAccount {
  name: string;
  email: string;
}

export interface ReorderSuggestion {
  artikel: Article;
  /** Withdrawals per day over the window, three decimals. */
  verbrauchProTag: number;
  /** Whole days the stock lasts; null without withdrawals in the window. */
  reichweiteTage: number | null;
  /** Suggested order quantity, 0 or more, three decimals. */
  vorschlag: number;
  kritisch: boolean;
}

export interface OrderPosition {
  artikel: Article;
  menge: number;
}
