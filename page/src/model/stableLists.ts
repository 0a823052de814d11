// What a refresh or a keystroke hands the list: the records and sections it
// drew before wherever nothing in them changed, so that unchanged rows and
// sections are not drawn again.
import { createSectionsMemo } from "./sections";
import type { Peer, Section } from "./types";

/** Whether two values read from JSON are equal, member by member. */
function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const aKeys = Object.keys(a);
  if (aKeys.length !== Object.keys(b).length) return false;
  const aRecord = a as Record<string, unknown>;
  const bRecord = b as Record<string, unknown>;
  return aKeys.every(
    (key) => Object.prototype.hasOwnProperty.call(bRecord, key) && sameJson(aRecord[key], bRecord[key]),
  );
}

/**
 * The fetched list, in its own order, with each record that equals a record
 * of the last list taken over from that list (each earlier record once). The
 * rows of unchanged peers then see the very same record after a refresh and
 * are not drawn again; a list that did not change at all is the last list
 * itself, so nothing derived from it is computed again.
 */
export function reuseUnchangedPeers(last: Peer[], fetched: Peer[]): Peer[] {
  if (last.length === 0) return fetched;
  const unused = new Map<string, Peer[]>();
  for (const peer of last) {
    const same = unused.get(peer.id);
    if (same) same.push(peer);
    else unused.set(peer.id, [peer]);
  }
  const result = fetched.map((peer) => {
    const candidates = unused.get(peer.id);
    const index = candidates ? candidates.findIndex((earlier) => sameJson(earlier, peer)) : -1;
    return index < 0 ? peer : candidates!.splice(index, 1)[0];
  });
  const unchanged = result.length === last.length && result.every((peer, i) => peer === last[i]);
  return unchanged ? last : result;
}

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
export function createStableSectionsMemo() {
  const sectionsFor = createSectionsMemo();
  let shown: Section[] = [];
  return (peers: readonly Peer[], favoriteIds: readonly string[], searchText: string): Section[] => {
    const next = sectionsFor(peers, favoriteIds, searchText);
    if (next === shown) return shown;
    const lastById = new Map(shown.map((section) => [section.id, section]));
    const kept = next.map((section) => {
      const last = lastById.get(section.id);
      return last && sameSection(last, section) ? last : section;
    });
    const unchanged = kept.length === shown.length && kept.every((section, i) => section === shown[i]);
    shown = unchanged ? shown : kept;
    return shown;
  };
}
