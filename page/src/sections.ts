// Turns the fetched peers, the favourite ids and the search text into the
// ordered sections of the main screen: Favorites, one per group, Ungrouped.

import type { Peer, Section } from "./types";

export const FAVORITES_SECTION_ID = "__favorites__";
export const UNGROUPED_SECTION_ID = "__ungrouped__";

// Default locale and settings; building a collator costs far more than using
// one, so the page keeps a single one.
const compareText = new Intl.Collator().compare;

/**
 * The text a search runs over: name, hostname, ip, dns_label, os and the
 * group names, joined with single spaces (missing fields count as empty) and
 * lower-cased. Joining first lets a search run across a field boundary.
 */
function searchTextOf(peer: Peer): string {
  let text = `${peer.name} ${peer.hostname ?? ""} ${peer.ip ?? ""} ${peer.dns_label ?? ""} ${peer.os ?? ""}`;
  for (const group of peer.groups) text += ` ${group.name}`;
  // Unicode default lower-casing, the same in every locale.
  return text.toLowerCase();
}

/** Whether the peer is shown for the search text; an empty text shows every peer. */
export function matchesSearch(peer: Peer, searchText: string): boolean {
  return searchText === "" || searchTextOf(peer).includes(searchText.toLowerCase());
}

/** Display order: connected peers first, then by name in the user's locale. */
export function comparePeers(a: Peer, b: Peer): number {
  if (a.connected !== b.connected) return a.connected ? -1 : 1;
  return compareText(a.name, b.name);
}

/**
 * The sections for the three inputs, which are read and never changed. The
 * sections share the input's peer records.
 */
export function buildSections(
  peers: readonly Peer[],
  favoriteIds: readonly string[],
  searchText: string,
): Section[] {
  const query = searchText.toLowerCase();
  const matching: number[] = [];
  for (let i = 0; i < peers.length; i++) {
    if (searchText === "" || searchTextOf(peers[i]).includes(query)) matching.push(i);
  }
  const displayOrder = matching.slice().sort(byPeerOrder(peers));
  return assembleSections(peers, matching, displayOrder, favoriteIds);
}

/**
 * A `buildSections` that reuses its last result while it is called with the
 * same three inputs (compared by identity: callers replace their inputs
 * rather than change them), and keeps the search texts and display order of
 * the last peer list so that a new search text costs no sorting.
 */
export function createSectionsMemo(): typeof buildSections {
  let index: PeerIndex | undefined;
  let last: { peers: readonly Peer[]; favoriteIds: readonly string[]; searchText: string; sections: Section[] } | undefined;

  return (peers, favoriteIds, searchText) => {
    if (last && last.peers === peers && last.favoriteIds === favoriteIds && last.searchText === searchText) {
      return last.sections;
    }
    if (!index || index.peers !== peers) index = new PeerIndex(peers);
    const sections = index.sections(favoriteIds, searchText);
    last = { peers, favoriteIds, searchText, sections };
    return sections;
  };
}

/** One peer list's search texts and display order, each made on first use. */
class PeerIndex {
  private searchTexts: string[] | undefined;
  private displayOrder: number[] | undefined;

  constructor(readonly peers: readonly Peer[]) {}

  sections(favoriteIds: readonly string[], searchText: string): Section[] {
    const all = this.allInDisplayOrder();
    if (searchText === "") {
      const inputOrder = this.peers.map((_, i) => i);
      return assembleSections(this.peers, inputOrder, all, favoriteIds);
    }
    const texts = (this.searchTexts ??= this.peers.map(searchTextOf));
    const query = searchText.toLowerCase();
    const matches = (i: number) => texts[i].includes(query);
    const matching: number[] = [];
    for (let i = 0; i < texts.length; i++) if (matches(i)) matching.push(i);
    // The whole list's order restricted to the matching peers is their order.
    return assembleSections(this.peers, matching, all.filter(matches), favoriteIds);
  }

  private allInDisplayOrder(): number[] {
    return (this.displayOrder ??= this.peers.map((_, i) => i).sort(byPeerOrder(this.peers)));
  }
}

/** Orders indices of `peers` by their peers; ties keep input order (a stable sort). */
function byPeerOrder(peers: readonly Peer[]): (a: number, b: number) => number {
  return (a, b) => comparePeers(peers[a], peers[b]) || a - b;
}

interface GroupEntry {
  id: string;
  title: string;
  peers: Peer[];
  /** Ids already taken in, so that a peer id stands at most once per group. */
  peerIds: Set<string>;
}

/**
 * Builds the sections from the matching peers' indices, once in input order
 * (which decides the group titles, the order of equal titles and which of
 * two peers with the same id a group keeps) and once in display order (which
 * fills every section already sorted).
 */
function assembleSections(
  peers: readonly Peer[],
  matchingInInputOrder: readonly number[],
  matchingInDisplayOrder: readonly number[],
  favoriteIds: readonly string[],
): Section[] {
  const entries = new Map<string, GroupEntry>();
  // By peer index: the entries that took the peer in.
  const memberships: GroupEntry[][] = [];
  for (const i of matchingInInputOrder) {
    const peer = peers[i];
    const joined: GroupEntry[] = [];
    for (const group of peer.groups) {
      let entry = entries.get(group.id);
      if (!entry) {
        entry = { id: group.id, title: group.name, peers: [], peerIds: new Set() };
        entries.set(group.id, entry);
      }
      if (!entry.peerIds.has(peer.id)) {
        entry.peerIds.add(peer.id);
        joined.push(entry);
      }
    }
    memberships[i] = joined;
  }

  const favoriteSet = new Set(favoriteIds);
  const favorites: Peer[] = [];
  const ungrouped: Peer[] = [];
  for (const i of matchingInDisplayOrder) {
    const peer = peers[i];
    if (favoriteSet.has(peer.id)) favorites.push(peer);
    if (peer.groups.length === 0) ungrouped.push(peer);
    for (const entry of memberships[i]) entry.peers.push(peer);
  }

  const sections: Section[] = [];
  if (favoriteIds.length > 0) {
    sections.push({ id: FAVORITES_SECTION_ID, title: "Favorites", peers: favorites, kind: "favorites" });
  }
  // Map order is first-met order, and the sort is stable.
  const groups = [...entries.values()].sort((a, b) => compareText(a.title, b.title));
  for (const entry of groups) {
    sections.push({ id: entry.id, title: entry.title, peers: entry.peers, kind: "group" });
  }
  if (ungrouped.length > 0) {
    sections.push({ id: UNGROUPED_SECTION_ID, title: "Ungrouped", peers: ungrouped, kind: "ungrouped" });
  }
  return sections;
}
