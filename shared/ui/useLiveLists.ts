// The store's in-memory article and section lists, its followed count of
// today's movements and its followed newest movements as React state: a page re-renders when a write changed
// them, with unchanged records kept as the same objects. Undefined until the
// first read delivered, and while prerendering.

import { useMemo, useSyncExternalStore } from "react";
import {
  liveArticles,
  liveLatestMovements,
  liveSections,
  liveTodayCount,
  type Article,
  type Movement,
  type RecordList,
  type Section,
} from "@/store";

const subscribeArticles = (listener: () => void) => liveArticles().subscribe(listener);
const currentArticles = () => liveArticles().current();
const subscribeSections = (listener: () => void) => liveSections().subscribe(listener);
const currentSections = () => liveSections().current();
const subscribeToday = (listener: () => void) => liveTodayCount().subscribe(listener);
const currentToday = () => liveTodayCount().current();
const beforeHydration = () => undefined;

export function useArticleList(): RecordList<Article> | undefined {
  return useSyncExternalStore(subscribeArticles, currentArticles, beforeHydration);
}

export function useSectionList(): RecordList<Section> | undefined {
  return useSyncExternalStore(subscribeSections, currentSections, beforeHydration);
}

/** The number of movements booked today, following every write. */
export function useTodayCount(): number | undefined {
  return useSyncExternalStore(subscribeToday, currentToday, beforeHydration);
}

/** The `limit` newest movements, newest first, following every write; `limit` stays the same for a component. */
export function useLatestMovements(limit: number): readonly Movement[] | undefined {
  const [subscribe, current] = useMemo(
    () => [(listener: () => void) => liveLatestMovements(limit).subscribe(listener), () => liveLatestMovements(limit).current()] as const,
    [limit],
  );
  return useSyncExternalStore(subscribe, current, beforeHydration);
}
