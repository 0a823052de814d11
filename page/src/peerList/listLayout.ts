// Where every header and row of the peer list stands, worked out from the
// sections alone. Headers and rows have fixed heights, so a few sums place
// any item of any list without drawing it: the list draws every row up to
// ALL_ROWS_LIMIT and past it only a window around the visible part, with
// spacers standing for the rest.

import type { Section } from "../model/types";

/**
 * Up to this many rows in expanded sections, every row is drawn. Measured in
 * the application on the 2-core development machine, expanding a section
 * draws at about 0.6-0.8 ms of processor time a row (500 rows: 0.5 s from
 * the click to the painted frame, 1,000 rows: 0.6-1.9 s), and each row holds
 * some 60 KB of webview memory; past this many the list draws a window.
 */
export const ALL_ROWS_LIMIT = 500;

/** The drawn heights of the list's parts, in pixels. */
export interface ListMetrics {
  header: number;
  row: number;
  /** The "No matching clients" line of an empty section. */
  empty: number;
}

/** Until the first drawn header and row are measured. */
export const DEFAULT_METRICS: ListMetrics = { header: 35, row: 46, empty: 30 };

// Fixed by the list's styles: the body's top padding and the block's bottom margin.
const BODY_TOP = 4;
const BLOCK_GAP = 12;

export interface ListLayout {
  sections: Section[];
  expanded: boolean[];
  /** Index of each section's header among all items. */
  firstItem: number[];
  /** Top of each section's block, from the top of the list. */
  blockTop: number[];
  /** Number of focusable items: headers, and the rows of expanded sections. */
  itemCount: number;
  /** Rows drawn when everything is drawn. */
  rowCount: number;
  /** Height of all blocks with their gaps. */
  height: number;
  metrics: ListMetrics;
}

/** A header (row -1) or a row of a section, by position. */
export interface ItemPlace {
  section: number;
  row: number;
}

export function layoutList(sections: Section[], collapsed: readonly string[], metrics: ListMetrics): ListLayout {
  const closed = new Set(collapsed);
  const expanded: boolean[] = [];
  const firstItem: number[] = [];
  const blockTop: number[] = [];
  let item = 0;
  let top = 0;
  let rowCount = 0;
  for (const section of sections) {
    const open = !closed.has(section.id);
    expanded.push(open);
    firstItem.push(item);
    blockTop.push(top);
    const rows = open ? section.peers.length : 0;
    item += 1 + rows;
    rowCount += rows;
    top += blockHeight(section, open, metrics) + BLOCK_GAP;
  }
  return { sections, expanded, firstItem, blockTop, itemCount: item, rowCount, height: top, metrics };
}

function blockHeight(section: Section, open: boolean, metrics: ListMetrics): number {
  if (!open) return metrics.header;
  const body = section.peers.length === 0 ? metrics.empty : section.peers.length * metrics.row;
  return metrics.header + BODY_TOP + body;
}

/** Whether the list is drawn whole or through a window. */
export function drawsAllRows(layout: ListLayout, limit = ALL_ROWS_LIMIT): boolean {
  return layout.rowCount <= limit;
}

/** Largest i with values[i] <= target, or -1. */
function lastAtOrBelow(values: readonly number[], target: number): number {
  let low = 0;
  let high = values.length - 1;
  let found = -1;
  while (low <= high) {
    const mid = (low + high) >> 1;
    if (values[mid] <= target) {
      found = mid;
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  return found;
}

export function placeOf(layout: ListLayout, index: number): ItemPlace {
  const section = lastAtOrBelow(layout.firstItem, index);
  return { section, row: index - layout.firstItem[section] - 1 };
}

export function indexOf(layout: ListLayout, place: ItemPlace): number {
  return layout.firstItem[place.section] + 1 + place.row;
}

/** Top and bottom of an item, from the top of the list. */
export function itemSpan(layout: ListLayout, index: number): { top: number; bottom: number } {
  const { section, row } = placeOf(layout, index);
  const { header, row: rowHeight } = layout.metrics;
  const blockTop = layout.blockTop[section];
  if (row < 0) return { top: blockTop, bottom: blockTop + header };
  const top = blockTop + header + BODY_TOP + row * rowHeight;
  return { top, bottom: top + rowHeight };
}

/**
 * The item at height `y` of the list; between items (a gap, a body's padding,
 * an empty section's line) the one above. Clamped to the first and last item.
 */
export function itemAtOffset(layout: ListLayout, y: number): number {
  if (layout.itemCount === 0) return -1;
  const section = Math.max(0, lastAtOrBelow(layout.blockTop, y));
  const rows = layout.expanded[section] ? layout.sections[section].peers.length : 0;
  const rowsTop = layout.blockTop[section] + layout.metrics.header + BODY_TOP;
  const row = Math.min(rows - 1, Math.floor((y - rowsTop) / layout.metrics.row));
  return layout.firstItem[section] + 1 + Math.max(-1, row);
}

/** One thing the list draws: a section's block with some of its rows, or a spacer. */
export type DrawnPart =
  { kind: "gap"; height: number; key: number } | { kind: "block"; section: number; body: DrawnBodyPart[] };
/** Spacers are keyed by number (where they start), so they never meet the string keys of blocks and rows. */
export type DrawnBodyPart = { kind: "gap"; height: number; key: number } | { kind: "row"; row: number };

/**
 * What to draw of the list for the pixel range [top, bottom] and the items
 * in `keep` (the focused one, which must not be taken away under the focus).
 * Blocks outside the range become spacers of their full height; a block in
 * it is drawn with its header and the rows in the range, spacers standing
 * for its other rows.
 */
export function drawnParts(layout: ListLayout, top: number, bottom: number, keep: readonly number[] = []): DrawnPart[] {
  const kept = new Map<number, number[]>();
  for (const index of keep) {
    if (index < 0 || index >= layout.itemCount) continue;
    const { section, row } = placeOf(layout, index);
    kept.set(section, [...(kept.get(section) ?? []), row]);
  }
  const parts: DrawnPart[] = [];
  let gap = 0;
  let gapFrom = 0;
  const count = layout.sections.length;
  for (let s = 0; s < count; s++) {
    const blockTop = layout.blockTop[s];
    const next = s + 1 < count ? layout.blockTop[s + 1] : layout.height;
    const visible = blockTop < bottom && next > top;
    if (!visible && !kept.has(s)) {
      if (gap === 0) gapFrom = s;
      gap += next - blockTop;
      continue;
    }
    if (gap > 0) parts.push({ kind: "gap", height: gap, key: gapFrom });
    gap = 0;
    parts.push({ kind: "block", section: s, body: drawnRows(layout, s, top, bottom, kept.get(s) ?? []) });
  }
  if (gap > 0) parts.push({ kind: "gap", height: gap, key: gapFrom });
  return parts;
}

function drawnRows(layout: ListLayout, s: number, top: number, bottom: number, kept: number[]): DrawnBodyPart[] {
  if (!layout.expanded[s]) return [];
  const total = layout.sections[s].peers.length;
  const rowHeight = layout.metrics.row;
  const rowsTop = layout.blockTop[s] + layout.metrics.header + BODY_TOP;
  const first = Math.max(0, Math.floor((top - rowsTop) / rowHeight));
  const last = Math.min(total - 1, Math.ceil((bottom - rowsTop) / rowHeight) - 1);
  const rows = new Set<number>(kept.filter((row) => row >= 0 && row < total));
  for (let row = first; row <= last; row++) rows.add(row);
  const sorted = [...rows].sort((a, b) => a - b);
  const body: DrawnBodyPart[] = [];
  let at = 0;
  for (const row of sorted) {
    if (row > at) body.push({ kind: "gap", height: (row - at) * rowHeight, key: at });
    body.push({ kind: "row", row });
    at = row + 1;
  }
  if (total > at) body.push({ kind: "gap", height: (total - at) * rowHeight, key: at });
  return body;
}

/** Every block with every row: the list drawn whole. */
export function allParts(layout: ListLayout): DrawnPart[] {
  return layout.sections.map((section, s) => ({
    kind: "block",
    section: s,
    body: layout.expanded[s] ? section.peers.map((_, row) => ({ kind: "row", row })) : [],
  }));
}

/** Where the arrow, page and Home/End keys go from item `index`; null above the first item. */
export function targetItem(
  layout: ListLayout,
  index: number,
  move: "previous" | "next" | "page-up" | "page-down" | "first" | "last",
  pageHeight: number,
): number | null {
  const last = layout.itemCount - 1;
  switch (move) {
    case "previous":
      return index - 1 < 0 ? null : index - 1;
    case "next":
      return Math.min(index + 1, last);
    case "first":
      return 0;
    case "last":
      return last;
    case "page-up":
    case "page-down": {
      const { top, bottom } = itemSpan(layout, index);
      const middle = (top + bottom) / 2;
      const page = Math.max(pageHeight, bottom - top);
      const target = itemAtOffset(layout, move === "page-down" ? middle + page : middle - page);
      // A page move always moves, even when the page is smaller than the item.
      if (target === index) return move === "page-down" ? Math.min(index + 1, last) : Math.max(index - 1, 0);
      return target;
    }
  }
}

/** The first row of the list, or the first header when no section shows rows. */
export function entryIndex(layout: ListLayout): number {
  for (let s = 0; s < layout.sections.length; s++) {
    if (layout.expanded[s] && layout.sections[s].peers.length > 0) return layout.firstItem[s] + 1;
  }
  return layout.itemCount > 0 ? 0 : -1;
}

/**
 * Each row's identity within its section: "<section id>-<peer id>", with
 * "#2", "#3"… for later rows of the same peer id, so that every row of a
 * section has its own key even when peers share an id.
 */
export function rowKeys(section: Section): string[] {
  const seen = new Set<string>();
  return section.peers.map((peer) => {
    const base = `${section.id}-${peer.id}`;
    let key = base;
    for (let n = 2; seen.has(key); n++) key = `${base}#${n}`;
    seen.add(key);
    return key;
  });
}
