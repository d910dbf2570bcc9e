// The store's in-memory article and section lists as React state: a page
// re-renders when a write changed the list, with unchanged records kept as the
// same objects. Undefined until the first read delivered, and while prerendering.

import { useSyncExternalStore } from "react";
import { liveArticles, liveSections, type Article, type RecordList, type Section } from "@/store";

const subscribeArticles = (listener: () => void) => liveArticles().subscribe(listener);
const currentArticles = () => liveArticles().current();
const subscribeSections = (listener: () => void) => liveSections().subscribe(listener);
const currentSections = () => liveSections().current();
const beforeHydration = () => undefined;

export function useArticleList(): RecordList<Article> | undefined {
  return useSyncExternalStore(subscribeArticles, currentArticles, beforeHydration);
}

export function useSectionList(): RecordList<Section> | undefined {
  return useSyncExternalStore(subscribeSections, currentSections, beforeHydration);
}
