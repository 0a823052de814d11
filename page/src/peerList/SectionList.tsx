import type { VNode } from "preact";
import { useContext, useLayoutEffect, useMemo, useRef } from "preact/hooks";
import type { AccountBlock, Section } from "../model/types";
import { WatchedIdsContext } from "../state/watchContext";
import { ALL_ROWS_LIMIT, type DrawnBodyPart } from "./listLayout";
import { PEER_LIST_ATTRIBUTE } from "./listMarkup";
import { sectionClasses as classes } from "./listStyles";
import type { CopyFeedback } from "./copyFeedback";
import { PeerRow, type PeerRowProps } from "./PeerRow";
import { feedbackKey, useListCopyFeedback } from "./useListCopyFeedback";
import { useListFocus } from "./useListFocus";
import { useListKeys } from "./useListKeys";
import { useListWindow } from "./useListWindow";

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
  const root = useRef<HTMLDivElement>(null);
  const list = useListWindow(root, sections, collapsed, allRowsLimit);
  const focus = useListFocus(root, list);
  const copy = useListCopyFeedback(list);
  const watched = useContext(WatchedIdsContext);
  const keys = useListKeys({
    list,
    focus,
    copyInRow: copy.copyInRow,
    onToggleCollapsed,
    onToggleFavorite,
    onExitTop,
  });
  // After the keys' own work. An item the keys moved to is focused once it
  // is drawn, and the area scrolls to it on the next frame: the window looks
  // at the area then, as the rows around the item are drawn already.
  useLayoutEffect(() => {
    const revealing = focus.afterDraw();
    list.afterDraw({ lookAtArea: !revealing });
  });

  const rows = useMemo(createRowCache, []);
  rows.startDraw();

  const { layout } = list;
  return (
    <div ref={root} class={classes.list} {...{ [PEER_LIST_ATTRIBUTE]: "" }} {...keys.handlers}>
      {list.parts(focus.kept).map((part) => {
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
                keys={list.keysOf(section)}
                favorites={favorites}
                watched={watched}
                feedback={copy.feedback}
                rows={rows}
              />
            )}
          </div>
        );
      })}
      {keys.overlays()}
    </div>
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

const HEADER_CLASSES: Record<Section["kind"], string> = {
  favorites: classes.favoritesHeader,
  group: classes.otherHeader,
  ungrouped: classes.otherHeader,
  account: classes.accountHeader,
};

function SectionHeader({ section, expanded, onToggle }: SectionHeaderProps) {
  // An account's heading counts its whole list; a section counts its rows.
  const connected =
    section.account?.connected ?? section.peers.reduce((count, peer) => (peer.connected ? count + 1 : count), 0);
  const total = section.account?.total ?? section.peers.length;
  return (
    <button
      type="button"
      class={HEADER_CLASSES[section.kind]}
      aria-expanded={expanded}
      onClick={() => onToggle(section.id)}
    >
      <span class={classes.marker} aria-hidden="true">
        {expanded ? "▾" : "▸"}
      </span>
      <span class={classes.title}>{section.title}</span>
      <span class={classes.badge}>{`${connected}/${total}`}</span>
    </button>
  );
}

/**
 * The rows of the last draw by identity. A row whose inputs are all the same
 * is handed to Preact as the very element it drew last time, which Preact
 * then skips: a draw costs what changed, not what is shown.
 */
function createRowCache() {
  type Drawn = PeerRowProps & { element: VNode };
  let last = new Map<string, Drawn>();
  let current = new Map<string, Drawn>();
  return {
    /** A draw of the list begins: the rows of the one before are those to reuse. */
    startDraw() {
      last = current;
      current = new Map();
    },
    row(identity: string, props: PeerRowProps): VNode {
      const before = last.get(identity);
      const same =
        before !== undefined &&
        before.peer === props.peer &&
        before.favorited === props.favorited &&
        before.copied === props.copied &&
        before.watched === props.watched &&
        before.rowKey === props.rowKey &&
        before.position === props.position &&
        before.setSize === props.setSize;
      const drawn = same ? before : { ...props, element: PeerRow(props) };
      current.set(identity, drawn);
      return drawn.element;
    },
  };
}

type RowCache = ReturnType<typeof createRowCache>;

interface SectionBodyProps {
  section: Section;
  /** The rows to draw and the spacers between them. */
  parts: DrawnBodyPart[];
  keys: string[];
  favorites: Set<string>;
  watched: ReadonlySet<string>;
  feedback: CopyFeedback;
  rows: RowCache;
}

function SectionBody({ section, parts, keys, favorites, watched, feedback, rows }: SectionBodyProps) {
  if (section.account) return <AccountLine block={section.account} />;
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
          const identity = feedbackKey(section.id, key);
          return rows.row(identity, {
            peer,
            favorited: favorites.has(peer.id),
            watched: watched.has(peer.id),
            copied: feedback.isCopied(identity),
            rowKey: key,
            position: part.row + 1,
            setSize: count,
          });
        })
      )}
    </div>
  );
}

/**
 * The line under an account's heading, where an empty section has its "No
 * matching clients": the same height, so the list places it alike.
 */
function AccountLine({ block }: { block: AccountBlock }) {
  return (
    <div class={classes.body}>
      <div class={block.failing ? classes.accountFailure : classes.accountLine} title={block.line}>
        {block.line}
      </div>
    </div>
  );
}
