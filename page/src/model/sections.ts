// Turns the fetched peers, the favourite ids and the search text into the
// ordered sections of the main screen: Favorites, one per group, Ungrouped.

import { type FilterContext, type FilterTerm, meetsFilters, newestVersionOf, parseSearch } from "./searchFilters";
import { runAtOnce, type Steps } from "./steps";
import type { Peer, Section } from "./types";
import { type ChangedPlaces, changedPlacesSince } from "./unchangedRecords";

export const FAVORITES_SECTION_ID = "__favorites__";
export const UNGROUPED_SECTION_ID = "__ungrouped__";

/** Peers handled between two points where the work may pause. */
const PEERS_PER_STEP = 512;

// Default locale and settings; building a collator costs far more than using
// one, so the page keeps a single one.
const compareText = new Intl.Collator().compare;

/** The fields of a peer a search reads, beside its group names. */
const SEARCHED_FIELDS = ["name", "hostname", "ip", "dns_label", "os"] as const;

/**
 * The text a search runs over: name, hostname, ip, dns_label, os and the
 * group names, joined with single spaces (missing fields count as empty) and
 * lower-cased. Joining first lets a search run across a field boundary.
 */
function searchTextOf(peer: Peer): string {
  // Concatenated rather than mapped and joined: it runs for every peer of a new list.
  let text = peer[SEARCHED_FIELDS[0]];
  for (let k = 1; k < SEARCHED_FIELDS.length; k++) text += ` ${peer[SEARCHED_FIELDS[k]] ?? ""}`;
  for (const group of peer.groups) text += ` ${group.name}`;
  // Unicode default lower-casing, the same in every locale.
  return text.toLowerCase();
}

/** Whether the peer is shown for the search text; an empty text shows every peer. */
export function matchesSearch(peer: Peer, searchText: string): boolean {
  return searchText === "" || searchTextOf(peer).includes(searchText.toLowerCase());
}

type NoteOf = (peerId: string) => string | undefined;

/**
 * The search texts of the peers with a note, by index: the peer's search text
 * and its note's. Only these peers' texts differ from the plain ones, so a
 * list without notes is searched as it would be without them.
 */
function notedTextsOf(peers: readonly Peer[], noteOf: NoteOf): Map<number, string> {
  const texts = new Map<number, string>();
  for (let i = 0; i < peers.length; i++) {
    const note = noteOf(peers[i].id);
    if (note) texts.set(i, `${searchTextOf(peers[i])} ${note.toLowerCase()}`);
  }
  return texts;
}

/** `matching` (ascending indices) with the peers whose noted texts hold `query`. */
function withNotedMatches(matching: number[], noted: ReadonlyMap<number, string>, query: string): number[] {
  if (noted.size === 0) return matching;
  const known = new Set(matching);
  const added: number[] = [];
  for (const [i, text] of noted) if (!known.has(i) && text.includes(query)) added.push(i);
  return added.length === 0 ? matching : [...matching, ...added].sort((a, b) => a - b);
}

/** Display order: connected peers first, then by name in the user's locale. */
export function comparePeers(a: Peer, b: Peer): number {
  if (a.connected !== b.connected) return a.connected ? -1 : 1;
  return compareText(a.name, b.name);
}

/**
 * What filter terms read beyond the peers and the favourites. Each part
 * left out: no peer is watched, noted or new, the newest version is that of
 * the peers handed in, and "seen:" counts back from the real clock.
 */
export interface SearchContext {
  watchedIds?: readonly string[];
  /** The newest version among all of the account's peers, where the peers handed in are fewer; asked only for a filter. */
  newestVersion?(): number[] | null;
  noteOf?(peerId: string): string | undefined;
  isNew?(peerId: string): boolean;
  now?(): number;
}

function filterContextOf(
  peers: readonly Peer[],
  favoriteIds: readonly string[],
  context: SearchContext = {},
): FilterContext {
  return {
    favoriteIds: new Set(favoriteIds),
    watchedIds: new Set(context.watchedIds),
    newestVersion: context.newestVersion ? context.newestVersion() : newestVersionOf(peers),
    noteOf: context.noteOf ?? (() => undefined),
    isNew: context.isNew ?? (() => false),
    now: (context.now ?? Date.now)(),
  };
}

/** Of the `indices` of `peers`, those whose peers meet every filter term. */
function* meetingSteps(
  peers: readonly Peer[],
  indices: readonly number[],
  terms: readonly FilterTerm[],
  context: FilterContext,
): Steps<number[]> {
  const meeting: number[] = [];
  for (let k = 0; k < indices.length; k++) {
    if (k % (PEERS_PER_STEP * 8) === 0) yield;
    if (meetsFilters(peers[indices[k]], terms, context)) meeting.push(indices[k]);
  }
  return meeting;
}

/**
 * The sections for the inputs, which are read and never changed. The
 * sections share the input's peer records. Filter terms in the search text
 * narrow the peers its plain words match.
 */
export function buildSections(
  peers: readonly Peer[],
  favoriteIds: readonly string[],
  searchText: string,
  context?: SearchContext,
): Section[] {
  const { plain, filters } = parseSearch(searchText);
  const query = plain.toLowerCase();
  let matching: number[] = [];
  for (let i = 0; i < peers.length; i++) {
    if (plain === "" || searchTextOf(peers[i]).includes(query)) matching.push(i);
  }
  if (plain !== "" && context?.noteOf)
    matching = withNotedMatches(matching, notedTextsOf(peers, context.noteOf), query);
  if (filters.length > 0) {
    matching = runAtOnce(meetingSteps(peers, matching, filters, filterContextOf(peers, favoriteIds, context)));
  }
  return assembleSections({
    peers,
    groups: groupSlotsOf(peers),
    inputOrder: matching,
    displayOrder: matching.slice().sort(byPeerOrder(peers)),
    repeatedIds: repeatedIds(peers, matching),
    favoriteIds,
  });
}

/** A `buildSections` that keeps what it learnt of its last peer list. */
export interface SectionsMemo {
  (peers: readonly Peer[], favoriteIds: readonly string[], searchText: string, context?: SearchContext): Section[];
  /**
   * Makes ready, before a new list `peers` is shown, what its sections need
   * (its groups by number, repeated ids and display order, and for a search
   * its search texts) and its sections for `favoriteIds` and `searchText`:
   * the next call with `peers` finds them.
   */
  prepare(
    peers: readonly Peer[],
    favoriteIds: readonly string[],
    searchText: string,
    context?: SearchContext,
  ): Steps<void>;
  /**
   * Makes ready what a search of `peers` needs (the lower-cased search texts
   * and the display order), so that the first letter typed costs no more
   * than the next: meant for idle time after a new list arrives.
   */
  prepareSearch(peers: readonly Peer[]): Steps<void>;
}

/**
 * A `buildSections` that reuses its last result while it is called with the
 * same inputs (compared by identity: callers replace their inputs
 * rather than change them). It keeps the last peer list's search texts and
 * display order, so that a new search text costs no sorting.
 */
export function createSectionsMemo(): SectionsMemo {
  let index: PeerIndex | undefined;
  // Made ready for a list not shown yet.
  let prepared: PeerIndex | undefined;
  let last:
    | {
        peers: readonly Peer[];
        favoriteIds: readonly string[];
        searchText: string;
        context: SearchContext | undefined;
        sections: Section[];
      }
    | undefined;
  const indexOf = (peers: readonly Peer[]) => {
    if (index?.peers === peers) return index;
    if (prepared?.peers === peers) {
      index = prepared;
      prepared = undefined;
    } else {
      index = new PeerIndex(peers);
    }
    return index;
  };
  const prepare = function* (
    peers: readonly Peer[],
    favoriteIds: readonly string[],
    searchText: string,
    context?: SearchContext,
  ) {
    if (index?.peers === peers) return yield* index.prepareSteps(searchText !== "");
    // The list shown lends its index: most records of a new list are its very records.
    if (prepared?.peers !== peers) prepared = new PeerIndex(peers, index);
    const ready = prepared;
    yield* ready.prepareSteps(searchText !== "");
    yield* ready.sectionsSteps(favoriteIds, searchText, context);
  };

  const sectionsFor = (
    peers: readonly Peer[],
    favoriteIds: readonly string[],
    searchText: string,
    context?: SearchContext,
  ) => {
    if (
      last &&
      last.peers === peers &&
      last.favoriteIds === favoriteIds &&
      last.searchText === searchText &&
      last.context === context
    ) {
      return last.sections;
    }
    const sections = indexOf(peers).sections(favoriteIds, searchText, context);
    last = { peers, favoriteIds, searchText, context, sections };
    return sections;
  };
  return Object.assign(sectionsFor, {
    prepare,
    prepareSearch: (peers: readonly Peer[]) => indexOf(peers).prepareSteps(true),
  });
}

/** One peer list's search texts, display order and repeated ids, each made on first use. */
class PeerIndex {
  private searchTexts: SearchTexts | undefined;
  private displayOrder: number[] | undefined;
  private repeated: Set<string> | undefined;
  private groups: GroupSlots | undefined;
  /** The last sections made, and of which peers. */
  private last: { favoriteIds: readonly string[]; inputOrder: number[]; sections: Section[] } | undefined;

  /** What the list shown before lends this one, until this list's own index is made. */
  private earlier: EarlierIndex | undefined;
  /** The earlier list's search texts and where this list differs, until this list's texts are made. */
  private textsFrom: { texts: SearchTexts; changed: ChangedPlaces } | undefined;
  /** The noted peers' search texts, for the notes they were made from: new notes make them again. */
  private noted: { noteOf: NoteOf; texts: Map<number, string> } | undefined;

  constructor(
    readonly peers: readonly Peer[],
    earlier?: PeerIndex,
  ) {
    // Only the parts themselves, so that no chain of earlier lists is kept.
    if (earlier?.displayOrder) {
      const { peers, displayOrder, groups, repeated, searchTexts } = earlier;
      this.earlier = { peers, displayOrder, groups, repeated, searchTexts };
    }
  }

  /** Makes the parts of the index that are not made yet, with `search` the search texts too. */
  *prepareSteps(search: boolean): Steps<void> {
    const earlier = this.earlier;
    // A list that holds records the index reads alike at most of the earlier
    // list's places (a refresh that changed a few) takes its index over and
    // redoes only the places that changed.
    const changed = earlier ? changedPlaces(this.peers, earlier.peers) : null;
    if (!this.groups) {
      this.groups =
        changed && earlier?.groups
          ? yield* groupSlotsSteps(this.peers, { groups: earlier.groups, changed })
          : yield* groupSlotsSteps(this.peers);
    }
    yield;
    if (!this.repeated) {
      this.repeated =
        changed && earlier?.repeated && sameIdsAt(this.peers, earlier.peers, changed)
          ? earlier.repeated
          : yield* repeatedIdsSteps(this.peers, this.peers.keys());
    }
    yield;
    if (!this.displayOrder) {
      this.displayOrder =
        (earlier &&
          (changed
            ? yield* orderAfterChanges(this.peers, earlier, changed)
            : yield* orderAfter(this.peers, earlier.peers, earlier.displayOrder))) ||
        fullOrder(this.peers);
    }
    if (changed && earlier?.searchTexts && !this.searchTexts) this.textsFrom = { texts: earlier.searchTexts, changed };
    this.earlier = undefined;
    if (search) yield* this.listSearchTexts();
  }

  /** The search texts, taken over from the earlier list's at the places that did not change. */
  private *listSearchTexts(): Steps<SearchTexts> {
    if (!this.searchTexts) {
      this.searchTexts = yield* searchTextsSteps(this.peers, this.textsFrom);
      this.textsFrom = undefined;
    }
    return this.searchTexts;
  }

  sections(favoriteIds: readonly string[], searchText: string, context?: SearchContext): Section[] {
    return runAtOnce(this.sectionsSteps(favoriteIds, searchText, context));
  }

  *sectionsSteps(favoriteIds: readonly string[], searchText: string, context?: SearchContext): Steps<Section[]> {
    const all = (this.displayOrder ??= fullOrder(this.peers));
    this.earlier = undefined;
    const peers = this.peers;
    // Without a filter term `plain` is the search text itself.
    const { plain, filters } = parseSearch(searchText);
    const query = plain.toLowerCase();
    let inputOrder: number[];
    let matched: Uint8Array | null = null;
    if (query === "" && filters.length === 0) {
      inputOrder = this.peers.map((_, i) => i);
    } else {
      if (query === "") {
        inputOrder = this.peers.map((_, i) => i);
      } else {
        const texts = yield* this.listSearchTexts();
        inputOrder = yield* texts.matchingSteps(query);
        const noteOf = context?.noteOf;
        if (noteOf) {
          if (this.noted?.noteOf !== noteOf) this.noted = { noteOf, texts: notedTextsOf(peers, noteOf) };
          inputOrder = withNotedMatches(inputOrder, this.noted.texts, query);
        }
      }
      if (filters.length > 0) {
        inputOrder = yield* meetingSteps(peers, inputOrder, filters, filterContextOf(peers, favoriteIds, context));
      }
      matched = new Uint8Array(peers.length);
      for (const i of inputOrder) matched[i] = 1;
    }
    // A letter that matches the very peers the last one did (most letters of
    // a name all its peers share) changes no section.
    const last = this.last;
    if (last && last.favoriteIds === favoriteIds && sameIndices(last.inputOrder, inputOrder)) return last.sections;
    const sections = yield* assembleSectionsSteps({
      peers,
      groups: (this.groups ??= groupSlotsOf(this.peers)),
      inputOrder,
      // The whole list's order restricted to the matching peers is their order.
      displayOrder: matched ? all.filter((i) => matched[i] === 1) : all,
      repeatedIds: (this.repeated ??= repeatedIds(this.peers, this.peers.keys())),
      favoriteIds,
    });
    this.last = { favoriteIds, inputOrder, sections };
    return sections;
  }
}

function sameIndices(a: readonly number[], b: readonly number[]): boolean {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

/**
 * The groups of one peer list by number, so that building sections indexes
 * arrays instead of looking group ids up: `ids[slot]` is a group's id, and
 * the slots of record i's groups, in its order, are `slots[start[i]]` up to
 * `slots[start[i + 1]]`.
 */
interface GroupSlots {
  ids: string[];
  /** The slot of each group id. */
  byId: ReadonlyMap<string, number>;
  start: Int32Array;
  slots: Int32Array;
}

/** The parts of an earlier list's index a new list may take over. */
interface EarlierIndex {
  peers: readonly Peer[];
  displayOrder: readonly number[];
  groups: GroupSlots | undefined;
  repeated: Set<string> | undefined;
  searchTexts: SearchTexts | undefined;
}

function groupSlotsOf(peers: readonly Peer[]): GroupSlots {
  return runAtOnce(groupSlotsSteps(peers));
}

const NO_GROUPS: GroupSlots = { ids: [], byId: new Map(), start: new Int32Array(1), slots: new Int32Array(0) };

/**
 * The groups of `peers` by number. With `earlier`, the groups of a list
 * whose records `peers` holds at its places but the changed ones: theirs are
 * copied, and the earlier numbers stay (a group no record holds any more
 * keeps its number unused).
 */
function* groupSlotsSteps(
  peers: readonly Peer[],
  earlier: { groups: GroupSlots; changed: ChangedPlaces } | null = null,
): Steps<GroupSlots> {
  const from = earlier?.groups ?? NO_GROUPS;
  // Copies: the earlier list's index stays in use until this one is shown.
  const ids = from.ids.slice();
  const byId = new Map(from.byId);
  const isChanged = (i: number) => earlier === null || earlier.changed.at[i] === 1;
  const start = new Int32Array(peers.length + 1);
  let total = 0;
  for (let i = 0; i < peers.length; i++) {
    total += isChanged(i) ? peers[i].groups.length : from.start[i + 1] - from.start[i];
  }
  const slots = new Int32Array(total);
  let at = 0;
  for (let i = 0; i < peers.length; i++) {
    if (i % PEERS_PER_STEP === 0) yield;
    start[i] = at;
    if (!isChanged(i)) {
      for (let k = from.start[i]; k < from.start[i + 1]; k++) slots[at++] = from.slots[k];
      continue;
    }
    for (const group of peers[i].groups) {
      let slot = byId.get(group.id);
      if (slot === undefined) {
        slot = ids.length;
        byId.set(group.id, slot);
        ids.push(group.id);
      }
      slots[at++] = slot;
    }
  }
  start[peers.length] = at;
  return { ids, byId, start, slots };
}

/**
 * Where `peers` differs from the earlier list at the same places, as the one
 * that took the earlier records over found it; null when it is not known,
 * the lengths differ or more than a quarter changed, where building anew
 * costs about as much.
 */
function changedPlaces(peers: readonly Peer[], earlier: readonly Peer[]): ChangedPlaces | null {
  const changed = changedPlacesSince(peers, earlier);
  return changed && changed.list.length <= peers.length / 4 ? changed : null;
}

/** Whether the changed places carry the same ids as before: then the ids that repeat are the same. */
function sameIdsAt(peers: readonly Peer[], earlier: readonly Peer[], changed: ChangedPlaces): boolean {
  return changed.list.every((i) => peers[i].id === earlier[i].id);
}

/** Ends each text of a `SearchTexts`; a search typed into the box never holds it. */
const TEXT_END = "\n";

/**
 * A list made after a refresh takes over the joined string of the one before
 * and holds the texts of the places that changed beside it, up to this share
 * of its places; past it the string is made anew.
 */
const NEWER_SHARE = 1 / 8;

/** Texts at some places that stand for the joined string's older ones there. */
interface NewerTexts {
  /** 1 at each such place: the scan of the string reads it for each match. */
  at: Uint8Array;
  /** The text of each such place, entered in the places' order. */
  textOf: Map<number, string>;
}

/**
 * A list's search texts, each followed by TEXT_END, in one string: a search
 * is one scan of it rather than a look into each peer's own text, and the
 * list keeps one string instead of one per peer. `newer` holds the texts of
 * places whose text in the string is an earlier list's.
 */
class SearchTexts {
  constructor(
    readonly joined: string,
    /** Where each text begins; `starts[peers.length]` is the string's length. */
    readonly starts: Int32Array,
    readonly newer: NewerTexts | null = null,
  ) {}

  textAt(i: number): string {
    if (this.newer?.at[i]) return this.newer.textOf.get(i)!;
    return this.joined.slice(this.starts[i], this.starts[i + 1] - TEXT_END.length);
  }

  /** The indices of the texts holding `query` (lower-cased, not empty), in input order. */
  *matchingSteps(query: string): Steps<number[]> {
    const count = this.starts.length - 1;
    const matching: number[] = [];
    if (query.includes(TEXT_END)) {
      // Such a query could match across two texts in the joined string.
      for (let i = 0; i < count; i++) {
        if (i % (PEERS_PER_STEP * 8) === 0) yield;
        if (this.textAt(i).includes(query)) matching.push(i);
      }
      return matching;
    }
    const newer = this.newer;
    let i = 0;
    let at = this.joined.indexOf(query);
    while (at >= 0) {
      while (this.starts[i + 1] <= at) i++;
      if (!newer || newer.at[i] === 0) {
        matching.push(i);
        if (matching.length % (PEERS_PER_STEP * 8) === 0) yield;
      }
      // One match is enough for a peer: on at the next text.
      at = this.joined.indexOf(query, this.starts[i + 1]);
    }
    if (!newer) return matching;
    const newerMatching: number[] = [];
    for (const [place, text] of newer.textOf) if (text.includes(query)) newerMatching.push(place);
    return newerMatching.length === 0 ? matching : mergedInOrder(matching, newerMatching);
  }
}

/** Two ascending lists of distinct places as one. */
function mergedInOrder(a: readonly number[], b: readonly number[]): number[] {
  const merged = new Array<number>(a.length + b.length);
  let [i, j] = [0, 0];
  for (let k = 0; k < merged.length; k++) merged[k] = j === b.length || (i < a.length && a[i] < b[j]) ? a[i++] : b[j++];
  return merged;
}

/**
 * The search texts of `peers`; with `earlier`, those of the list before at
 * the places that did not change: that list's string with the changed texts
 * beside it while they are few, else a string made anew from pieces of it.
 */
function* searchTextsSteps(
  peers: readonly Peer[],
  earlier?: { texts: SearchTexts; changed: ChangedPlaces },
): Steps<SearchTexts> {
  // No place reads otherwise (records seen at another time, say): the very same texts.
  if (earlier && earlier.changed.list.length === 0) return earlier.texts;
  const older = earlier?.texts.newer ?? null;
  if (earlier) {
    const places = mergedInOrder(
      older ? [...older.textOf.keys()] : [],
      earlier.changed.list.filter((i) => !older?.at[i]),
    );
    if (places.length <= peers.length * NEWER_SHARE) {
      const at = new Uint8Array(peers.length);
      const textOf = new Map<number, string>();
      for (let k = 0; k < places.length; k++) {
        if (k % PEERS_PER_STEP === 0) yield;
        const i = places[k];
        at[i] = 1;
        // A place that did not change this time reads as it did in the list before.
        textOf.set(i, earlier.changed.at[i] || !older ? searchTextOf(peers[i]) : older.textOf.get(i)!);
      }
      return new SearchTexts(earlier.texts.joined, earlier.texts.starts, { at, textOf });
    }
  }
  // The places whose text in the earlier string is not theirs.
  const stale = earlier && older ? earlier.changed.at.map((changed, i) => changed | older.at[i]) : earlier?.changed.at;
  const starts = new Int32Array(peers.length + 1);
  // Joined a step's texts at a time, then the steps' strings: a string made
  // by `+` would be a tree the first search has to flatten.
  const joinedSteps: string[] = [];
  let length = 0;
  for (let first = 0; first < peers.length; first += PEERS_PER_STEP) {
    yield;
    const end = Math.min(peers.length, first + PEERS_PER_STEP);
    const pieces: string[] = [];
    for (let i = first; i < end;) {
      if (earlier && stale && stale[i] === 0) {
        // Places that did not change, one after the other: one piece of the earlier string.
        let next = i + 1;
        while (next < end && stale[next] === 0) next++;
        const from = earlier.texts.starts[i];
        for (let k = i; k < next; k++) starts[k] = length + earlier.texts.starts[k] - from;
        const to = earlier.texts.starts[next];
        pieces.push(earlier.texts.joined.slice(from, to));
        length += to - from;
        i = next;
      } else {
        const text = searchTextOf(peers[i]);
        starts[i] = length;
        pieces.push(text, TEXT_END);
        length += text.length + TEXT_END.length;
        i++;
      }
    }
    joinedSteps.push(pieces.join(""));
  }
  starts[peers.length] = length;
  yield;
  return new SearchTexts(joinedSteps.join(""), starts);
}

/** The indices of `peers` in display order. */
function fullOrder(peers: readonly Peer[]): number[] {
  return peers.map((_, i) => i).sort(byPeerOrder(peers));
}

/**
 * The display order of `peers` from that of an earlier list whose records it
 * mostly holds (the very objects): those keep their order, the others are
 * sorted and merged in. In steps, where a sort of the whole list is one
 * long call. Null when it would not hold: too few records in common, a
 * record listed twice, or equal records whose input order swapped.
 */
function* orderAfter(
  peers: readonly Peer[],
  earlierPeers: readonly Peer[],
  earlierOrder: readonly number[],
): Steps<number[] | null> {
  const compare = byPeerOrder(peers);
  const at = new Map<Peer, number>();
  for (let i = 0; i < peers.length; i++) {
    if (i % PEERS_PER_STEP === 0) yield;
    at.set(peers[i], i);
  }
  if (at.size !== peers.length) return null;
  const kept: number[] = [];
  const isKept = new Uint8Array(peers.length);
  for (let k = 0; k < earlierOrder.length; k++) {
    if (k % PEERS_PER_STEP === 0) yield;
    const i = at.get(earlierPeers[earlierOrder[k]]);
    if (i === undefined) continue;
    if (kept.length > 0 && compare(kept[kept.length - 1], i) > 0) return null;
    kept.push(i);
    isKept[i] = 1;
  }
  if (kept.length < peers.length / 2) return null;
  yield;
  const added: number[] = [];
  for (let i = 0; i < peers.length; i++) if (!isKept[i]) added.push(i);
  added.sort(compare);
  const order = new Array<number>(peers.length);
  let [k, a] = [0, 0];
  for (let o = 0; o < order.length; o++) {
    if (o % PEERS_PER_STEP === 0) yield;
    order[o] = a === added.length || (k < kept.length && compare(kept[k], added[a]) < 0) ? kept[k++] : added[a++];
  }
  return order;
}

/**
 * The display order of `peers` from that of the earlier list it equals but
 * at the `changed` places: the records elsewhere order as the records at the
 * same places did, so they keep their order, ties included; the changed ones
 * that order otherwise than before are sorted and merged in.
 */
function* orderAfterChanges(peers: readonly Peer[], earlier: EarlierIndex, changed: ChangedPlaces): Steps<number[]> {
  const compare = byPeerOrder(peers);
  // A changed record that orders as the one it replaced (same state and
  // name: a new last-seen time, say) takes that one's place in the order.
  const moves = new Uint8Array(peers.length);
  const added: number[] = [];
  for (const i of changed.list) {
    if (comparePeers(peers[i], earlier.peers[i]) !== 0) {
      moves[i] = 1;
      added.push(i);
    }
  }
  added.sort(compare);
  yield;
  const kept = earlier.displayOrder.filter((i) => moves[i] === 0);
  const order: number[] = [];
  let k = 0;
  for (let a = 0; a < added.length; a++) {
    if (a % 64 === 0) yield;
    // The kept records before the next added one: found by doubling steps,
    // then halving, so that a few records added cost a few comparisons each.
    const next = added[a];
    let [low, high, step] = [k, k, 1];
    while (high < kept.length && compare(kept[high], next) < 0) {
      low = high + 1;
      high = Math.min(kept.length, k + step);
      step *= 2;
    }
    while (low < high) {
      const middle = (low + high) >>> 1;
      if (compare(kept[middle], next) < 0) low = middle + 1;
      else high = middle;
    }
    for (; k < low; k++) order.push(kept[k]);
    order.push(next);
  }
  for (; k < kept.length; k++) order.push(kept[k]);
  return order;
}

/** Orders indices of `peers` by their peers; ties keep input order (a stable sort). */
function byPeerOrder(peers: readonly Peer[]): (a: number, b: number) => number {
  return (a, b) => comparePeers(peers[a], peers[b]) || a - b;
}

/** The ids that more than one of the indexed peers carries. */
function repeatedIds(peers: readonly Peer[], indices: Iterable<number>): Set<string> {
  return runAtOnce(repeatedIdsSteps(peers, indices));
}

function* repeatedIdsSteps(peers: readonly Peer[], indices: Iterable<number>): Steps<Set<string>> {
  const seen = new Set<string>();
  const repeated = new Set<string>();
  let count = 0;
  for (const i of indices) {
    if (count++ % PEERS_PER_STEP === 0) yield;
    const id = peers[i].id;
    if (seen.has(id)) repeated.add(id);
    else seen.add(id);
  }
  return repeated;
}

interface Selection {
  peers: readonly Peer[];
  groups: GroupSlots;
  /** Indices of the matching peers in input order. */
  inputOrder: readonly number[];
  /** The same indices in display order. */
  displayOrder: readonly number[];
  /** Ids carried by more than one peer record; may hold more than the matching ones. */
  repeatedIds: ReadonlySet<string>;
  favoriteIds: readonly string[];
}

/**
 * Builds the sections in two walks over the matching peers: in input order,
 * which decides the group titles, the order of equal titles and which of two
 * records with the same id a group keeps; then in display order, which fills
 * every section already sorted.
 */
function assembleSections(selection: Selection): Section[] {
  return runAtOnce(assembleSectionsSteps(selection));
}

function* assembleSectionsSteps({
  peers,
  groups,
  inputOrder,
  displayOrder,
  repeatedIds,
  favoriteIds,
}: Selection): Steps<Section[]> {
  const { start, slots } = groups;
  const slotCount = groups.ids.length;
  // By slot: the title (undefined: no matching peer met it yet) and, for a
  // repeated id, the index of the one record the group keeps.
  const titles = new Array<string | undefined>(slotCount);
  const keeps = new Array<Map<string, number> | undefined>(repeatedIds.size > 0 ? slotCount : 0);
  const metFirst: number[] = [];
  let count = 0;
  for (const i of inputOrder) {
    if (count++ % PEERS_PER_STEP === 0) yield;
    const peer = peers[i];
    const repeated = repeatedIds.size > 0 && repeatedIds.has(peer.id);
    for (let k = start[i]; k < start[i + 1]; k++) {
      const slot = slots[k];
      if (titles[slot] === undefined) {
        titles[slot] = peer.groups[k - start[i]].name;
        metFirst.push(slot);
      }
      if (repeated) {
        const kept = (keeps[slot] ??= new Map());
        if (!kept.has(peer.id)) kept.set(peer.id, i);
      }
    }
  }

  const members = new Array<Peer[]>(slotCount);
  for (const slot of metFirst) members[slot] = [];
  // The last peer the display walk met in each group, so a group listed twice counts once.
  const metAt = new Int32Array(slotCount).fill(-1);
  const favoriteSet = new Set(favoriteIds);
  const favorites: Peer[] = [];
  const ungrouped: Peer[] = [];
  for (const i of displayOrder) {
    if (count++ % PEERS_PER_STEP === 0) yield;
    const peer = peers[i];
    if (favoriteSet.has(peer.id)) favorites.push(peer);
    if (start[i] === start[i + 1]) ungrouped.push(peer);
    const repeated = repeatedIds.size > 0 && repeatedIds.has(peer.id);
    for (let k = start[i]; k < start[i + 1]; k++) {
      const slot = slots[k];
      if (metAt[slot] === i) continue;
      metAt[slot] = i;
      if (!repeated || keeps[slot]!.get(peer.id) === i) members[slot].push(peer);
    }
  }

  const sections: Section[] = [];
  if (favoriteIds.length > 0) {
    sections.push({ id: FAVORITES_SECTION_ID, title: "Favorites", peers: favorites, kind: "favorites" });
  }
  // First-met order, and the sort is stable.
  metFirst.sort((a, b) => compareText(titles[a]!, titles[b]!));
  for (const slot of metFirst) {
    sections.push({ id: groups.ids[slot], title: titles[slot]!, peers: members[slot], kind: "group" });
  }
  if (ungrouped.length > 0) {
    sections.push({ id: UNGROUPED_SECTION_ID, title: "Ungrouped", peers: ungrouped, kind: "ungrouped" });
  }
  return sections;
}
