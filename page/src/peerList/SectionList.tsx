import type { JSX } from "preact";
import { useCallback, useRef } from "preact/hooks";
import type { Section } from "../model/types";
import { usePeerListInteractions } from "./listInteractions";
import { PeerRow, RowCopiesContext } from "./PeerRow";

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
}

const LIST: JSX.CSSProperties = { padding: "0 10px 16px" };
const BLOCK: JSX.CSSProperties = { marginBottom: "12px" };

const HEADER: JSX.CSSProperties = {
  width: "100%",
  display: "flex",
  alignItems: "center",
  gap: "8px",
  border: "1px solid rgba(255,255,255,0.12)",
  borderRadius: "8px",
  padding: "8px 10px",
  color: "#ffffff",
  textAlign: "left",
  cursor: "pointer",
};
const FAVORITES_HEADER: JSX.CSSProperties = { ...HEADER, background: "rgba(240,193,75,0.12)" };
const OTHER_HEADER: JSX.CSSProperties = { ...HEADER, background: "rgba(255,255,255,0.06)" };
const MARKER: JSX.CSSProperties = { color: "#b7d0dc" };
const TITLE: JSX.CSSProperties = { flex: "1", fontWeight: 700, fontSize: "13px" };
const BADGE: JSX.CSSProperties = {
  fontSize: "11px",
  color: "#d5e6ee",
  background: "rgba(0,0,0,0.35)",
  borderRadius: "999px",
  padding: "2px 8px",
  fontVariantNumeric: "tabular-nums",
};

const BODY: JSX.CSSProperties = { paddingLeft: "4px", paddingTop: "4px" };
const EMPTY: JSX.CSSProperties = { color: "#9bb4c2", fontSize: "12px", padding: "8px" };

/**
 * The sections as collapsible blocks of peer rows. Collapsing and starring
 * are only reported; the new state comes back as new inputs.
 */
export function SectionList({
  sections,
  collapsed,
  favorites,
  onToggleCollapsed,
  onToggleFavorite,
  onExitTop,
}: SectionListProps) {
  // Rows get a callback that never changes, so that a new callback from the
  // parent does not draw every row again; it always calls the latest one.
  const latestToggleFavorite = useRef(onToggleFavorite);
  latestToggleFavorite.current = onToggleFavorite;
  const toggleFavorite = useCallback((peerId: string) => latestToggleFavorite.current(peerId), []);
  const interactions = usePeerListInteractions({
    sections,
    onToggleCollapsed,
    onToggleFavorite: toggleFavorite,
    onExitTop,
  });

  return (
    <RowCopiesContext.Provider value={interactions.copies}>
      <div style={LIST} {...interactions.handlers}>
        {sections.map((section) => {
          const expanded = !collapsed.includes(section.id);
          return (
            <div key={section.id} data-section-id={section.id} style={BLOCK}>
              <SectionHeader section={section} expanded={expanded} onToggle={onToggleCollapsed} />
              {expanded && <SectionBody section={section} favorites={favorites} onToggleFavorite={toggleFavorite} />}
            </div>
          );
        })}
        {interactions.overlays()}
      </div>
    </RowCopiesContext.Provider>
  );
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
      style={section.kind === "favorites" ? FAVORITES_HEADER : OTHER_HEADER}
      aria-expanded={expanded}
      onClick={() => onToggle(section.id)}
    >
      <span style={MARKER} aria-hidden="true">
        {expanded ? "▾" : "▸"}
      </span>
      <span style={TITLE}>{section.title}</span>
      <span style={BADGE}>{`${connected}/${section.peers.length}`}</span>
    </button>
  );
}

interface SectionBodyProps {
  section: Section;
  favorites: Set<string>;
  onToggleFavorite: (peerId: string) => void;
}

function SectionBody({ section, favorites, onToggleFavorite }: SectionBodyProps) {
  return (
    <div style={BODY}>
      {section.peers.length === 0 ? (
        <div style={EMPTY}>No matching clients</div>
      ) : (
        section.peers.map((peer) => (
          // The same peer in two sections has two rows, each with its own copy feedback.
          <PeerRow
            key={`${section.id}-${peer.id}`}
            peer={peer}
            favorited={favorites.has(peer.id)}
            onToggleFavorite={onToggleFavorite}
          />
        ))
      )}
    </div>
  );
}
