"use client";
// Where the viewport lies over a long table's body, for `rowWindow`. Follows
// scrolling, resizing and layout changes above the table; updates only when the
// view moved by a few rows, so scrolling re-renders the page rarely.

import { useCallback, useEffect, useLayoutEffect, useState, type RefObject } from "react";

export interface TableViewport {
  /** How far the viewport's top lies below the table body's top. */
  offset: number;
  viewport: number;
  rowHeight: number;
}

/**
 * `rowSelector` finds a rendered row to measure; `estimatedRowHeight` stands in
 * until one exists. `shown` turns true once the body is in the document.
 */
export function useTableViewport(
  bodyRef: RefObject<HTMLTableSectionElement | null>,
  rowSelector: string,
  estimatedRowHeight: number,
  shown = true,
): TableViewport {
  const [view, setView] = useState<TableViewport>({ offset: 0, viewport: 1000, rowHeight: estimatedRowHeight });
  const measure = useCallback(() => {
    const body = bodyRef.current;
    if (!body) return;
    const measured = body.querySelector<HTMLElement>(rowSelector)?.getBoundingClientRect().height ?? 0;
    const offset = -body.getBoundingClientRect().top;
    const viewport = window.innerHeight;
    setView((v) => {
      const rowHeight = measured > 0 ? measured : v.rowHeight;
      // Within the overscan nothing new comes into view: keep the window.
      const same =
        Math.abs(offset - v.offset) < rowHeight * 5 && viewport === v.viewport && Math.abs(rowHeight - v.rowHeight) < 0.5;
      return same ? v : { offset, viewport, rowHeight };
    });
  }, [bodyRef, rowSelector]);

  useEffect(() => {
    let frame = 0;
    const schedule = () => {
      if (!frame) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          measure();
        });
      }
    };
    window.addEventListener("scroll", schedule, { passive: true });
    window.addEventListener("resize", schedule);
    // Content above can change height (a filter, a card) and move the table without a scroll.
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(schedule);
    const main = bodyRef.current?.closest("main");
    if (observer && main) observer.observe(main);
    return () => {
      window.removeEventListener("scroll", schedule);
      window.removeEventListener("resize", schedule);
      observer?.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [measure, bodyRef, shown]);

  // A list that gets shorter than the scroll position makes the browser scroll,
  // which is measured like any other scroll.
  useLayoutEffect(() => {
    if (shown) measure();
  }, [measure, shown]);
  return view;
}
