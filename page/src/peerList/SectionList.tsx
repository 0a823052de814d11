import { useCallback, useRef } from "preact/hooks";
import type { Section } from "../model/types";
import { usePeerListInteractions } from "./listInteractions";
import { sectionStyles as styles } from "./listStyles";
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
      <div style={styles.list} {...interactions.handlers}>
        {sections.map((section) => {
          const expanded = !collapsed.includes(section.id);
          return (
            <div key={section.id} data-section-id={section.id} style={styles.block}>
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
      style={section.kind === "favorites" ? styles.favoritesHeader : styles.otherHeader}
      aria-expanded={expanded}
      onClick={() => onToggle(section.id)}
    >
      <span style={styles.marker} aria-hidden="true">
        {expanded ? "▾" : "▸"}
      </span>
      <span style={styles.title}>{section.title}</span>
      <span style={styles.badge}>{`${connected}/${section.peers.length}`}</span>
    </button>
  );
}

interface SectionBodyProps {
  section: Section;
  favorites: Set<string>;
  onToggleFavorite: (peerId: string) => void;
}

function SectionBody({ section, favorites, onToggleFavorite }: SectionBodyProps) {
  const empty = section.peers.length === 0;
  return (
    // The rows form a list named after its section, which assistive technology tells with each row.
    <div style={styles.body} role={empty ? undefined : "list"} aria-label={empty ? undefined : section.title}>
      {empty ? (
        <div style={styles.empty}>No matching clients</div>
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
