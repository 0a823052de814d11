import type { JSX } from "preact";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import type { Section } from "../model/types";
import { createCopyFeedback } from "./copyFeedback";
import { usePeerListInteractions } from "./listInteractions";
import {
  ALL_ROWS_LIMIT,
  allParts,
  DEFAULT_METRICS,
  drawnParts,
  drawsAllRows,
  type DrawnBodyPart,
  entryIndex,
  indexOf,
  layoutList,
  type ListLayout,
  type ListMetrics,
  placeOf,
  rowKeys,
} from "./listLayout";
import { ENTER_LIST_EVENT, focusForKeyboard, listItemOf, PEER_LIST_ATTRIBUTE, rowOf } from "./listMarkup";
import { sectionClasses as classes } from "./listStyles";
import { measureMetrics, useDrawnRange } from "./listWindow";
import { CopyFeedbackContext, PeerRow } from "./PeerRow";

export interface SectionListProps {
  sections: Section[];
  /** Ids of the collapsed sections. */
  collapsed: string[];
  /** Ids of the favourite peers. */
  favorites: Set<string>;
  onToggleCollapsed: (sectionId: string) => void;
  onToggleFavorite: (peerId: string) => void;
  /** Up was pressed on the first header or row. */
  onExitTop?: () => void;
  /** Past this many rows only the part around the visible one is drawn. */
  allRowsLimit?: number;
}

/** A header (rowKey null) or a row, by identity rather than position. */
interface ItemId {
  sectionId: string;
  rowKey: string | null;
}

/** The copy feedback's key of a row: the section id's length keeps ids with hyphens apart. */
function feedbackKey(sectionId: string, rowKey: string): string {
  return `${sectionId.length}:${rowKey}`;
}

/**
 * The sections as collapsible blocks of peer rows. Collapsing and starring
 * are only reported; the new state comes back as new inputs. Up to
 * `allRowsLimit` rows every row is drawn; past it only the rows in and near
 * the visible part of the scrolling area around the list, with spacers of
 * the exact height for the others, so the scroll bar stays true.
 */
export function SectionList({
  sections,
  collapsed,
  favorites,
  onToggleCollapsed,
  onToggleFavorite,
  onExitTop,
  allRowsLimit = ALL_ROWS_LIMIT,
}: SectionListProps) {
  // Rows get a callback that never changes, so that a new callback from the
  // parent does not draw every row again; it always calls the latest one.
  const latestToggleFavorite = useRef(onToggleFavorite);
  latestToggleFavorite.current = onToggleFavorite;
  const toggleFavorite = useCallback((peerId: string) => latestToggleFavorite.current(peerId), []);

  const root = useRef<HTMLDivElement>(null);
  const [metrics, setMetrics] = useState<ListMetrics>(DEFAULT_METRICS);
  const layout = useMemo(() => layoutList(sections, collapsed, metrics), [sections, collapsed, metrics]);
  const latestLayout = useRef(layout);
  latestLayout.current = layout;
  const windowed = !drawsAllRows(layout, allRowsLimit);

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

  const presentKey = (key: string) => {
    const colon = key.indexOf(":");
    const rowKey = key.slice(colon + 1);
    return indexOfId({ sectionId: rowKey.slice(0, Number(key.slice(0, colon))), rowKey }) >= 0;
  };
  const feedback = useMemo(() => createCopyFeedback(presentKey), []);
  // A row whose identity has gone loses its feedback; rows merely outside the window keep it.
  useEffect(() => feedback.keepOnly(presentKey), [layout]);

  // The focused item, kept drawn while it has the focus.
  const focused = useRef<{ id: ItemId; element: HTMLElement } | null>(null);
  // Whether it had the focus when this draw began.
  const hadFocus = useRef(false);
  hadFocus.current = focused.current !== null && document.activeElement === focused.current.element;
  // An item the keys moved to that is not drawn yet: focused once it is.
  const [pending, setPending] = useState<ItemId | null>(null);

  const elementOf = (id: ItemId): HTMLElement | null => {
    const list = root.current;
    if (!list) return null;
    for (const block of list.children) {
      if (!(block instanceof HTMLElement) || block.dataset.sectionId !== id.sectionId) continue;
      if (id.rowKey === null) return block.querySelector<HTMLElement>(":scope > button");
      for (const row of block.querySelectorAll<HTMLElement>(".peer-row")) {
        if (row.dataset.rowKey === id.rowKey) return row;
      }
    }
    return null;
  };

  const focusIndex = (index: number) => {
    const id = idOfIndex(index);
    const element = elementOf(id);
    if (element) focusForKeyboard(element);
    else setPending(id);
  };

  const indexOfElement = (element: HTMLElement): number => {
    const at = listItemOf(element);
    if (!at) return -1;
    const block = at.item.closest<HTMLElement>("[data-section-id]");
    const s = block && latestSectionIndex.current.get(block.dataset.sectionId ?? "");
    if (s === undefined || s === null) return -1;
    if (at.kind === "header") return latestLayout.current.firstItem[s];
    return indexOf(latestLayout.current, { section: s, row: Number(at.item.getAttribute("aria-posinset")) - 1 });
  };

  const scroller = () => root.current?.parentElement ?? null;

  const interactions = usePeerListInteractions({
    layout,
    onToggleCollapsed,
    onToggleFavorite: toggleFavorite,
    onExitTop,
    indexOfElement,
    focusIndex,
    pageHeight: () => scroller()?.clientHeight ?? 0,
    peerOfRow(row) {
      const index = indexOfElement(row);
      if (index < 0) return null;
      const at = latestLayout.current;
      const { section, row: place } = placeOf(at, index);
      return at.sections[section].peers[place] ?? null;
    },
    copyInRow(row, text) {
      const block = row.closest<HTMLElement>("[data-section-id]");
      const rowKey = row.dataset.rowKey;
      if (block?.dataset.sectionId === undefined || rowKey === undefined) return;
      void feedback.copy(feedbackKey(block.dataset.sectionId, rowKey), text);
    },
  });

  const drawn = useDrawnRange(root);

  useEffect(() => {
    const list = root.current;
    const enter = () => {
      const entry = entryIndex(latestLayout.current);
      if (entry >= 0) focusIndex(entry);
    };
    list?.addEventListener(ENTER_LIST_EVENT, enter);
    return () => list?.removeEventListener(ENTER_LIST_EVENT, enter);
  }, []);

  useLayoutEffect(() => {
    const list = root.current;
    if (!list) return;
    const measured = measureMetrics(list, metrics);
    if (measured) setMetrics(measured);
    if (windowed) drawn.sync();
    if (pending) {
      const element = elementOf(pending);
      // Focused once drawn; forgotten when a new list no longer holds it.
      if (element || indexOfId(pending) < 0) setPending(null);
      if (element) focusForKeyboard(element);
    }
    // Moving a focused row (a refresh put it elsewhere) takes the focus from
    // it; it gets it back, as does a new element for the same item.
    const was = focused.current;
    const active = document.activeElement;
    if (was && hadFocus.current && (!active || active === document.body)) {
      const element = elementOf(was.id);
      if (element) focusForKeyboard(element, { preventScroll: true });
    }
  });

  const keep: number[] = [];
  if (windowed) {
    if (focused.current) keep.push(indexOfId(focused.current.id, layout));
    if (pending) keep.push(indexOfId(pending, layout));
  }
  const parts = windowed ? drawnParts(layout, drawn.range.top, drawn.range.bottom, keep) : allParts(layout);

  const onFocusIn = (event: JSX.TargetedFocusEvent<HTMLElement>) => {
    interactions.handlers.onFocusIn(event);
    const at = listItemOf(event.target as Element);
    if (!at) return;
    const item = at.item;
    const block = item.closest<HTMLElement>("[data-section-id]");
    if (block?.dataset.sectionId === undefined) return;
    const rowKey = at.kind === "header" ? null : (rowOf(item)?.dataset.rowKey ?? null);
    focused.current = { id: { sectionId: block.dataset.sectionId, rowKey }, element: item };
  };
  const onFocusOut = (event: JSX.TargetedFocusEvent<HTMLElement>) => {
    interactions.handlers.onFocusOut(event);
    const to = event.relatedTarget;
    if (to instanceof Node && !root.current?.contains(to)) focused.current = null;
  };

  return (
    <CopyFeedbackContext.Provider value={feedback}>
      <div
        ref={root}
        class={classes.list}
        {...{ [PEER_LIST_ATTRIBUTE]: "" }}
        {...interactions.handlers}
        onFocusIn={onFocusIn}
        onFocusOut={onFocusOut}
      >
        {parts.map((part) => {
          if (part.kind === "gap") return <Spacer key={part.key} height={part.height} />;
          const section = layout.sections[part.section];
          const expanded = layout.expanded[part.section];
          return (
            <div
              key={section.id}
              data-section-id={section.id}
              role="group"
              aria-label={section.title}
              class={classes.block}
            >
              <SectionHeader section={section} expanded={expanded} onToggle={onToggleCollapsed} />
              {expanded && (
                <SectionBody
                  section={section}
                  parts={part.body}
                  keys={keysOf(section)}
                  favorites={favorites}
                  onToggleFavorite={toggleFavorite}
                />
              )}
            </div>
          );
        })}
        {interactions.overlays()}
      </div>
    </CopyFeedbackContext.Provider>
  );
}

function Spacer({ height }: { height: number }) {
  return <div aria-hidden="true" style={`height: ${height}px`} />;
}

interface SectionHeaderProps {
  section: Section;
  expanded: boolean;
  onToggle: (sectionId: string) => void;
}

function SectionHeader({ section, expanded, onToggle }: SectionHeaderProps) {
  const connected = section.peers.reduce((count, peer) => (peer.connected ? count + 1 : count), 0);
  return (
    <button
      type="button"
      class={section.kind === "favorites" ? classes.favoritesHeader : classes.otherHeader}
      aria-expanded={expanded}
      onClick={() => onToggle(section.id)}
    >
      <span class={classes.marker} aria-hidden="true">
        {expanded ? "▾" : "▸"}
      </span>
      <span class={classes.title}>{section.title}</span>
      <span class={classes.badge}>{`${connected}/${section.peers.length}`}</span>
    </button>
  );
}

interface SectionBodyProps {
  section: Section;
  /** The rows to draw and the spacers between them. */
  parts: DrawnBodyPart[];
  keys: string[];
  favorites: Set<string>;
  onToggleFavorite: (peerId: string) => void;
}

function SectionBody({ section, parts, keys, favorites, onToggleFavorite }: SectionBodyProps) {
  const count = section.peers.length;
  const empty = count === 0;
  return (
    // The rows form a list named after its section, which assistive technology tells with each row.
    <div class={classes.body} role={empty ? undefined : "list"} aria-label={empty ? undefined : section.title}>
      {empty ? (
        <div class={classes.empty}>No matching clients</div>
      ) : (
        parts.map((part) => {
          if (part.kind === "gap") return <Spacer key={part.key} height={part.height} />;
          const peer = section.peers[part.row];
          const key = keys[part.row];
          // The same peer in two sections has two rows, each with its own copy feedback.
          return (
            <PeerRow
              key={key}
              rowKey={key}
              feedbackKey={feedbackKey(section.id, key)}
              position={part.row + 1}
              setSize={count}
              peer={peer}
              favorited={favorites.has(peer.id)}
              onToggleFavorite={onToggleFavorite}
            />
          );
        })
      )}
    </div>
  );
}
