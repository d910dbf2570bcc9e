// Tells a page when the last of its open dialogs has gone, whichever dialog it
// was: every Modal reports itself to the nearest watcher above it. A dialog
// that hands over to another in the same render (detail view to booking,
// scanner to booking) never leaves the page without a dialog.

import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useRef } from "react";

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
 * below it is open any more. It waits for the event that closed the dialog
 * to finish, since a mouse-down's own focus change comes after its handlers.
 */
export function useAllDialogsClosed(onAllClosed: () => void): Report {
  const open = useRef(0);
  const latest = useRef(onAllClosed);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useLayoutEffect(() => {
    latest.current = onAllClosed;
  });
  useEffect(() => () => clearTimeout(timer.current), []);
  return useCallback((opened: boolean) => {
    open.current += opened ? 1 : -1;
    clearTimeout(timer.current);
    if (open.current > 0) return;
    timer.current = setTimeout(() => {
      if (open.current === 0) latest.current();
    }, 0);
  }, []);
}
