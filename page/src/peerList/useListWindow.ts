// The peer list's layout and the part of it that is drawn, with the ways
// between an item's place in the layout, its identity and its drawn element.

import type { RefObject } from "preact";
import { useCallback, useMemo, useRef, useState } from "preact/hooks";
import type { Peer, Section } from "../model/types";
import {
  allParts,
  DEFAULT_METRICS,
  drawnParts,
  drawsAllRows,
  indexOf,
  itemSpan,
  layoutList,
  type ListLayout,
  type ListMetrics,
  placeOf,
  rowKeys,
} from "./listLayout";
import { listItemOf } from "./listMarkup";
import { measureMetrics, useDrawnRange } from "./listWindow";

/** A header (rowKey null) or a row, by identity rather than position. */
export interface ItemId {
  sectionId: string;
  rowKey: string | null;
}

/**
 * The layout of `sections` in the list drawn in `root`, whose parent is the
 * scrolling area. Up to `allRowsLimit` rows every row is drawn; past it only
 * those in and near the visible part. The lookups read the latest layout, so
 * callbacks kept from an earlier draw stay right.
 */
export function useListWindow(
  root: RefObject<HTMLElement>,
  sections: Section[],
  collapsed: string[],
  allRowsLimit: number,
) {
  const [metrics, setMetrics] = useState<ListMetrics>(DEFAULT_METRICS);
  const layout = useMemo(() => layoutList(sections, collapsed, metrics), [sections, collapsed, metrics]);
  const latestLayout = useRef(layout);
  latestLayout.current = layout;
  const windowed = !drawsAllRows(layout, allRowsLimit);
  const drawn = useDrawnRange(root);

  // Row keys of a section, worked out once per section record.
  const keysCache = useMemo(() => new WeakMap<Section, string[]>(), []);
  const keysOf = useCallback(
    (section: Section) => {
      let keys = keysCache.get(section);
      if (!keys) {
        keys = rowKeys(section);
        keysCache.set(section, keys);
      }
      return keys;
    },
    [keysCache],
  );
  const sectionIndex = useMemo(() => {
    const map = new Map<string, number>();
    layout.sections.forEach((section, i) => {
      if (!map.has(section.id)) map.set(section.id, i);
    });
    return map;
  }, [layout]);
  const latestSectionIndex = useRef(sectionIndex);
  latestSectionIndex.current = sectionIndex;

  /** The item's index in the current layout, or -1 when it is not in the list. */
  const indexOfId = (id: ItemId, at: ListLayout = latestLayout.current): number => {
    const s = latestSectionIndex.current.get(id.sectionId);
    if (s === undefined) return -1;
    if (id.rowKey === null) return at.firstItem[s];
    if (!at.expanded[s]) return -1;
    const row = keysOf(at.sections[s]).indexOf(id.rowKey);
    return row < 0 ? -1 : indexOf(at, { section: s, row });
  };

  const idOfIndex = (index: number): ItemId => {
    const at = latestLayout.current;
    const { section, row } = placeOf(at, index);
    return { sectionId: at.sections[section].id, rowKey: row < 0 ? null : keysOf(at.sections[section])[row] };
  };

  /** The index in the current layout of a drawn header or row, or -1. */
  const indexOfElement = (element: HTMLElement): number => {
    const at = listItemOf(element);
    if (!at) return -1;
    const block = at.item.closest<HTMLElement>("[data-section-id]");
    const s = block && latestSectionIndex.current.get(block.dataset.sectionId ?? "");
    if (s === undefined || s === null) return -1;
    if (at.kind === "header") return latestLayout.current.firstItem[s];
    return indexOf(latestLayout.current, { section: s, row: Number(at.item.getAttribute("aria-posinset")) - 1 });
  };

  /** The peer of a drawn row, or null. */
  const peerOfRow = (row: HTMLElement): Peer | null => {
    const index = indexOfElement(row);
    if (index < 0) return null;
    const at = latestLayout.current;
    const { section, row: place } = placeOf(at, index);
    return at.sections[section].peers[place] ?? null;
  };

  return {
    layout,
    /** The layout of the latest draw, for callbacks kept from an earlier one. */
    latestLayout: () => latestLayout.current,
    keysOf,
    indexOfId,
    idOfIndex,
    indexOfElement,
    peerOfRow,
    /** The height of the visible part of the scrolling area. */
    pageHeight: () => root.current?.parentElement?.clientHeight ?? 0,
    /** The sections and spacers to draw; windowed, the `kept` items are drawn wherever they are. */
    parts(kept: readonly ItemId[]) {
      if (!windowed) return allParts(layout);
      const keep = kept.map((id) => indexOfId(id, layout));
      return drawnParts(layout, drawn.range.top, drawn.range.bottom, keep);
    },
    /**
     * Windowed, draws the rows around the item at `index` from the next draw
     * on, where the area will be once the item is scrolled into sight.
     */
    reveal(index: number) {
      if (windowed) drawn.reveal(itemSpan(latestLayout.current, index));
    },
    /**
     * After a draw: takes the heights the list was drawn with, and, windowed,
     * looks at the scrolling area again, since the list's height may have
     * changed; not when the area is about to scroll to an item just focused,
     * whose rows `reveal` drew: its scroll event looks then.
     */
    afterDraw({ lookAtArea }: { lookAtArea: boolean }) {
      const list = root.current;
      if (!list) return;
      const measured = measureMetrics(list, metrics);
      if (measured) setMetrics(measured);
      if (windowed && lookAtArea) drawn.sync();
    },
  };
}

export type ListWindow = ReturnType<typeof useListWindow>;
