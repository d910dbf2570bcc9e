// The store's in-memory article and section lists, its followed count of
// today's movements and its followed newest movements as React state: a page
// re-renders when a write changed them, with unchanged records kept as the
// same objects. Undefined until the first read delivered, and while
// prerendering. A page may pass a `Pace` to re-render less often while writes
// keep coming.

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

type Subscribe = (listener: () => void) => () => void;

/** When a page's store listeners are called; see `pace`. */
export interface Pace {
  call(listener: () => void): void;
  drop(listener: () => void): void;
}

/**
 * Calls the listeners of a page at once after a quiet spell of `ms`, together
 * with every other change of the same task (one write reaches several lists),
 * and then at most once per `ms` while changes keep coming: a run of writes
 * (another window booking fast, an import) re-renders the page a few times a
 * second instead of once per write, and the page never shows more than `ms`
 * behind the database.
 */
export function pace(ms: number): Pace {
  let open = false;
  let cooling = false;
  const due = new Set<() => void>();
  const cool = () => {
    cooling = true;
    setTimeout(() => {
      open = false;
      if (due.size === 0) {
        cooling = false;
        return;
      }
      const calls = [...due];
      due.clear();
      for (const c of calls) c();
      cool();
    }, ms);
  };
  return {
    call(listener) {
      if (open || !cooling) {
        if (!cooling) {
          open = true;
          setTimeout(() => (open = false), 0);
          cool();
        }
        listener();
      } else {
        due.add(listener);
      }
    },
    drop: (listener) => due.delete(listener),
  };
}

// A list's first value is never held back: a page opening waits for nothing.
function paced<T>(subscribe: Subscribe, current: () => T | undefined, p: Pace | undefined): Subscribe {
  if (!p) return subscribe;
  return (listener) => {
    let delivered = current() !== undefined;
    const wrapped = () => {
      if (delivered) return p.call(listener);
      delivered = current() !== undefined;
      listener();
    };
    const unsubscribe = subscribe(wrapped);
    return () => {
      p.drop(listener);
      unsubscribe();
    };
  };
}

const subscribeArticles: Subscribe = (listener) => liveArticles().subscribe(listener);
const currentArticles = () => liveArticles().current();
const subscribeSections: Subscribe = (listener) => liveSections().subscribe(listener);
const currentSections = () => liveSections().current();
const subscribeToday: Subscribe = (listener) => liveTodayCount().subscribe(listener);
const currentToday = () => liveTodayCount().current();
const beforeHydration = () => undefined;

export function useArticleList(p?: Pace): RecordList<Article> | undefined {
  const subscribe = useMemo(() => paced(subscribeArticles, currentArticles, p), [p]);
  return useSyncExternalStore(subscribe, currentArticles, beforeHydration);
}

export function useSectionList(p?: Pace): RecordList<Section> | undefined {
  const subscribe = useMemo(() => paced(subscribeSections, currentSections, p), [p]);
  return useSyncExternalStore(subscribe, currentSections, beforeHydration);
}

/** The number of movements booked today, following every write. */
export function useTodayCount(p?: Pace): number | undefined {
  const subscribe = useMemo(() => paced(subscribeToday, currentToday, p), [p]);
  return useSyncExternalStore(subscribe, currentToday, beforeHydration);
}

/** The `limit` newest movements, newest first, following every write; `limit` stays the same for a component. */
export function useLatestMovements(limit: number, p?: Pace): readonly Movement[] | undefined {
  const [subscribe, current] = useMemo(() => {
    const current = () => liveLatestMovements(limit).current();
    return [paced((listener) => liveLatestMovements(limit).subscribe(listener), current, p), current] as const;
  }, [limit, p]);
  return useSyncExternalStore(subscribe, current, beforeHydration);
}
