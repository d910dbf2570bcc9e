// Tells a page when the last of its open dialogs has gone, whichever dialog it
// was: every Modal reports itself to the nearest watcher above it. A dialog
// that hands over to another in the same render (detail view to booking,
// scanner to booking) never leaves the page without a dialog. Also what a page
// does then with a field that takes the next keys.

import { createContext, useCallback, useContext, useLayoutEffect, useRef } from "react";

type Report = (open: boolean) => void;

export const DialogWatch = createContext<Report | null>(null);

/** Called by a dialog frame: reports it open while it is mounted. */
export function useReportDialog(): void {
  const report = useContext(DialogWatch);
  useLayoutEffect(() => {
    if (!report) return;
    report(true);
    return () => report(false);
  }, [report]);
}

/**
 * The value for a `DialogWatch` provider: `onAllClosed` runs once no dialog
 * below it is open any more, right after the render that closed the last one
 * (a dialog that hands over to another in that render closes none), before
 * any key can arrive. What it returns runs when the event that closed the
 * dialog has finished, since a mouse-down's own focus change comes after its
 * handlers; it learns whether a dialog has opened again meanwhile.
 */
export function useAllDialogsClosed(onAllClosed: () => AfterClose | void): Report {
  const open = useRef(0);
  const latest = useRef(onAllClosed);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const after = useRef<AfterClose | null>(null);
  const gone = useRef(false);
  useLayoutEffect(() => {
    latest.current = onAllClosed;
  });
  // Gone in the same render as its dialogs, before a waiting close could run.
  useLayoutEffect(() => {
    gone.current = false;
    return () => {
      gone.current = true;
      clearTimeout(timer.current);
      settle(after, false);
    };
  }, []);
  return useCallback((opened: boolean) => {
    open.current += opened ? 1 : -1;
    clearTimeout(timer.current);
    if (open.current > 0) {
      settle(after, false);
      return;
    }
    queueMicrotask(() => {
      if (gone.current || open.current !== 0) return;
      settle(after, false);
      after.current = latest.current() ?? null;
      timer.current = setTimeout(() => settle(after, open.current === 0), 0);
    });
  }, []);
}

/** What runs after the closing event: `closed` is false when a dialog opened again or the page went. */
export type AfterClose = (closed: boolean) => void;

// Runs the follow-up of the last close once: `closed` tells whether it still holds.
function settle(after: { current: AfterClose | null }, closed: boolean): void {
  const run = after.current;
  after.current = null;
  run?.(closed);
}

/**
 * For `useAllDialogsClosed`: the field takes the focus with the text it holds
 * selected, so that the next keys (a hand-held scanner's code) replace it.
 * After the closing event it does so again, in case that event moved the
 * focus, unless something was typed into the field since: those keys stay.
 */
export function focusWithTextSelected(field: HTMLInputElement | null): AfterClose | undefined {
  if (!field) return undefined;
  field.focus();
  field.select();
  let typed = false;
  const onInput = () => {
    typed = true;
  };
  field.addEventListener("input", onInput);
  return (closed) => {
    field.removeEventListener("input", onInput);
    if (!closed || typed || !field.isConnected) return;
    field.focus();
    field.select();
  };
}
