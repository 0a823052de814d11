// What a refresh or a keystroke hands the list: the sections it drew before
// wherever they hold the same records (see unchangedRecords.ts), so that
// unchanged sections are not drawn again.
import { createSectionsMemo, type SearchContext, type SectionsMemo } from "./sections";
import type { Peer, Section } from "./types";

/** Whether two sections draw alike: same id, title and kind, and the same records in the same order. */
function sameSection(a: Section, b: Section): boolean {
  return (
    a.id === b.id &&
    a.title === b.title &&
    a.kind === b.kind &&
    a.peers.length === b.peers.length &&
    a.peers.every((peer, i) => peer === b.peers[i])
  );
}

/**
 * The sections memo of the main screen, which also keeps each section (and
 * the whole list) of the last result that the new result equals. A refresh
 * that changed nothing, or a keystroke that matches the same peers, then
 * hands the list what it drew before, and the list is not drawn again.
 */
export function createStableSectionsMemo(): SectionsMemo {
  const sectionsFor = createSectionsMemo();
  let shown: Section[] = [];
  let made: Section[] = [];
  const stable = (
    peers: readonly Peer[],
    favoriteIds: readonly string[],
    searchText: string,
    context?: SearchContext,
  ): Section[] => {
    const next = sectionsFor(peers, favoriteIds, searchText, context);
    // The very sections it was handed last time: what it made of them then still holds.
    if (next === made) return shown;
    made = next;
    const lastById = new Map(shown.map((section) => [section.id, section]));
    const kept = next.map((section) => {
      const last = lastById.get(section.id);
      return last && sameSection(last, section) ? last : section;
    });
    const unchanged = kept.length === shown.length && kept.every((section, i) => section === shown[i]);
    shown = unchanged ? shown : kept;
    return shown;
  };
  return Object.assign(stable, { prepare: sectionsFor.prepare, prepareSearch: sectionsFor.prepareSearch });
}
