"use client";
// Where the viewport lies over a long table's body, for `rowWindow`. Follows
// scrolling, resizing and layout changes above the table; updates only when the
// view moved by a few rows, so scrolling re-renders the page rarely, and reads
// the layout only when a resize observer reports one has just run.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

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
  // The body's top in document coordinates and the row height, taken when a
  // layout has just run (the first show, a resize observed): a scroll or a
  // keystroke then needs no layout of its own to know what is in view.
  const place = useRef<{ top: number; rowHeight: number } | null>(null);

  const follow = useCallback(() => {
    const at = place.current;
    if (!at) return;
    const offset = window.scrollY - at.top;
    const viewport = window.innerHeight;
    const { rowHeight } = at;
    setView((v) => {
      // Within the overscan nothing new comes into view: keep the window.
      const same =
        Math.abs(offset - v.offset) < rowHeight * 5 && viewport === v.viewport && Math.abs(rowHeight - v.rowHeight) < 0.5;
      return same ? v : { offset, viewport, rowHeight };
    });
  }, []);

  const measure = useCallback(() => {
    const body = bodyRef.current;
    if (!body) return;
    const measured = body.querySelector<HTMLElement>(rowSelector)?.getBoundingClientRect().height ?? 0;
    const top = body.getBoundingClientRect().top + window.scrollY;
    place.current = { top, rowHeight: measured > 0 ? measured : (place.current?.rowHeight ?? estimatedRowHeight) };
    follow();
  }, [bodyRef, rowSelector, estimatedRowHeight, follow]);

  useEffect(() => {
    let frame = 0;
    const schedule = () => {
      if (!frame) {
        frame = requestAnimationFrame(() => {
          frame = 0;
          follow();
        });
      }
    };
    window.addEventListener("scroll", schedule, { passive: true });
    window.addEventListener("resize", schedule);
    // Content above can change height (a filter, a card) and move the table
    // without a scroll; the observer reports after a layout, so reading the
    // places then forces none.
    const observer = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(measure);
    const main = bodyRef.current?.closest("main");
    if (observer && main) observer.observe(main);
    if (observer && bodyRef.current) observer.observe(bodyRef.current);
    return () => {
      window.removeEventListener("scroll", schedule);
      window.removeEventListener("resize", schedule);
      observer?.disconnect();
      cancelAnimationFrame(frame);
    };
  }, [measure, follow, bodyRef, shown]);

  // A list that gets shorter than the scroll position makes the browser scroll,
  // which is followed like any other scroll.
  useLayoutEffect(() => {
    if (shown) measure();
  }, [measure, shown]);
  return view;
}
