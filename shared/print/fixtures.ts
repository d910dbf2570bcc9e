// Record builders for the print document tests.

import type { Article, OrderPosition } from "@/store";
import { articleRecord } from "@/store/testing";

export function article(overrides: Partial<Article> = {}): Article {
  return articleRecord({ artikelnummer: "A-1", name: "Schraube", ...overrides });
}

export function position(menge: number, overrides: Partial<Article> = {}): OrderPosition {
  return { artikel: article(overrides), menge };
}
