// The part of the peer list that is drawn when it is drawn through a window:
// the visible part of the scrolling area around the list, and some way past
// it on either side, in pixels from the list's top.

import type { RefObject } from "preact";
import { useCallback, useEffect, useRef, useState } from "preact/hooks";
import type { ListMetrics } from "./listLayout";
import { EMPTY_CLASS } from "./listMarkup";

/** How far past the visible part rows are drawn, at least. */
const MIN_OVERSCAN = 600;

export interface DrawnRange {
  top: number;
  bottom: number;
}

/**
 * The range to draw of the list in `root`, whose parent is the scrolling
 * area. It moves only when the visible part leaves it, so that most scroll
 * events draw nothing. `sync` checks it again (after a draw that changed the
 * list's height); `reveal` moves it ahead of a scroll that will bring a span
 * of the list into sight.
 */
export function useDrawnRange(root: RefObject<HTMLElement>): {
  range: DrawnRange;
  sync(): void;
  reveal(span: DrawnRange): void;
} {
  // Before the first look at the area: about a screen.
  const [range, setRange] = useState<DrawnRange>({ top: 0, bottom: 1500 });
  const latest = useRef(range);
  latest.current = range;

  /** The visible part of the list and the area's height, or null when the list is not in its area. */
  const visible = useCallback(() => {
    const list = root.current;
    const area = list?.parentElement;
    if (!list || !area) return null;
    const listTop = list.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop;
    const top = area.scrollTop - listTop;
    return { top, bottom: top + area.clientHeight, height: area.clientHeight };
  }, []);

  const cover = useCallback((top: number, bottom: number, height: number) => {
    if (top >= latest.current.top && bottom <= latest.current.bottom) return;
    const overscan = Math.max(height, MIN_OVERSCAN);
    setRange({ top: top - overscan, bottom: bottom + overscan });
  }, []);

  const sync = useCallback(() => {
    const seen = visible();
    if (seen) cover(seen.top, seen.bottom, seen.height);
  }, []);

  // Scrolling an item into sight moves the area the least way that shows it:
  // the visible part then ends at the span's bottom or starts at its top.
  // The overscan takes up a scroll that lands otherwise.
  const reveal = useCallback((span: DrawnRange) => {
    const seen = visible();
    if (!seen) return;
    if (span.bottom > seen.bottom) cover(span.bottom - seen.height, span.bottom, seen.height);
    else if (span.top < seen.top) cover(span.top, span.top + seen.height, seen.height);
  }, []);

  useEffect(() => {
    const area = root.current?.parentElement;
    if (!area) return;
    area.addEventListener("scroll", sync, { passive: true });
    const resized = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(sync);
    resized?.observe(area);
    return () => {
      area.removeEventListener("scroll", sync);
      resized?.disconnect();
    };
  }, []);

  return { range, sync, reveal };
}

/**
 * New heights when the drawn header, row or empty line of `list` differ from
 * `metrics`; null when they agree or none is drawn. The heights come from the
 * drawn list, so fonts and zoom cannot put the spacers out.
 */
export function measureMetrics(list: HTMLElement, metrics: ListMetrics): ListMetrics | null {
  const height = (selector: string, fallback: number) => {
    const element = list.querySelector(selector);
    const value = element ? element.getBoundingClientRect().height : 0;
    return value > 0 ? value : fallback;
  };
  const next = {
    header: height("[data-section-id] > button", metrics.header),
    row: height(".peer-row", metrics.row),
    empty: height(`.${EMPTY_CLASS}`, metrics.empty),
  };
  const same = next.header === metrics.header && next.row === metrics.row && next.empty === metrics.empty;
  return same ? null : next;
}
