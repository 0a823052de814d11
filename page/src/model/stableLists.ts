// What a refresh or a keystroke hands the list: the records and sections it
// drew before wherever nothing in them changed, so that unchanged rows and
// sections are not drawn again.
import { runAtOnce, type Steps } from "./steps";
import { createSectionsMemo, type SectionsMemo } from "./sections";
import type { Peer, Section } from "./types";

const hasOwn = Object.prototype.hasOwnProperty;

/** Whether two values read from JSON are equal, member by member. */
function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const isArray = Array.isArray(a);
  if (isArray !== Array.isArray(b)) return false;
  // Plain loops, arrays by index and equal members without a call: this runs
  // for every record of every refresh.
  if (isArray) {
    const aItems = a as unknown[];
    const bItems = b as unknown[];
    if (aItems.length !== bItems.length) return false;
    for (let i = 0; i < aItems.length; i++) {
      const x = aItems[i];
      const y = bItems[i];
      if (x !== y && !sameJson(x, y)) return false;
    }
    return true;
  }
  const aRecord = a as Record<string, unknown>;
  const bRecord = b as Record<string, unknown>;
  let count = 0;
  for (const key in aRecord) {
    const x = aRecord[key];
    const y = bRecord[key];
    if (x !== y) {
      if (typeof x !== "object" || !sameJson(x, y)) return false;
    } else if (y === undefined && !hasOwn.call(bRecord, key)) {
      return false;
    }
    count++;
  }
  for (const _key in bRecord) count--;
  return count === 0;
}

/**
 * A text that two values read from JSON share exactly when `sameJson` holds
 * for them: object members in key order, since member order does not count.
 */
function jsonKey(value: unknown): string {
  const parts: string[] = [];
  addJsonKey(value, parts);
  // One join makes one flat string; a string grown piece by piece would be
  // flattened again for every map look-up.
  return parts.join("");
}

function addJsonKey(value: unknown, parts: string[]): void {
  if (typeof value !== "object" || value === null) {
    parts.push(typeof value === "string" ? JSON.stringify(value) : String(value));
  } else if (Array.isArray(value)) {
    parts.push("[");
    value.forEach((item, i) => {
      if (i > 0) parts.push(",");
      addJsonKey(item, parts);
    });
    parts.push("]");
  } else {
    const record = value as Record<string, unknown>;
    parts.push("{");
    Object.keys(record)
      .sort()
      .forEach((key, i) => {
        if (i > 0) parts.push(",");
        parts.push(JSON.stringify(key), ":");
        addJsonKey(record[key], parts);
      });
    parts.push("}");
  }
}

/** The records of the last list that carry one id, in their order, each to be handed out once. */
class EarlierRecords {
  private readonly records: Peer[] = [];
  private readonly taken: boolean[] = [];
  /** Every record before this index is taken. */
  private head = 0;
  private left = 0;
  /** Indices of the records not taken, by content, each list reversed; made on first need. */
  private byContent: Map<string, number[]> | undefined;

  add(peer: Peer): void {
    this.records.push(peer);
    this.taken.push(false);
    this.left++;
  }

  /** Takes the earliest record not yet taken that equals `peer`, if there is one. */
  take(peer: Peer): Peer | undefined {
    while (this.taken[this.head]) this.head++;
    if (this.left === 0) return undefined;
    // A list that kept its order meets its equal record first.
    if (sameJson(this.records[this.head], peer)) return this.takeAt(this.head);
    if (this.left === 1) return undefined;
    // Otherwise find it by content: comparing record by record would be quadratic.
    const same = this.contentIndex().get(jsonKey(peer));
    if (!same) return undefined;
    // Records taken at the head since the index was made are the earliest of their lists.
    while (same.length > 0 && this.taken[same[same.length - 1]]) same.pop();
    return same.length > 0 ? this.takeAt(same.pop()!) : undefined;
  }

  private takeAt(index: number): Peer {
    this.taken[index] = true;
    this.left--;
    return this.records[index];
  }

  private contentIndex(): Map<string, number[]> {
    if (!this.byContent) {
      this.byContent = new Map();
      for (let i = this.records.length - 1; i >= this.head; i--) {
        if (this.taken[i]) continue;
        const key = jsonKey(this.records[i]);
        const same = this.byContent.get(key);
        if (same) same.push(i);
        else this.byContent.set(key, [i]);
      }
    }
    return this.byContent;
  }
}

/** Records compared between two points where the work may pause. */
const RECORDS_PER_STEP = 256;

/**
 * The fetched list, in its own order, with each record that equals a record
 * of the last list taken over from that list (each earlier record once, the
 * earliest first). The rows of unchanged peers then see the very same record
 * after a refresh and are not drawn again; a list that did not change at all
 * is the last list itself, so nothing derived from it is computed again.
 */
export function reuseUnchangedPeers(last: Peer[], fetched: Peer[]): Peer[] {
  return runAtOnce(reuseUnchangedPeersSteps(last, fetched));
}

/** `reuseUnchangedPeers` in steps of RECORDS_PER_STEP records. */
export function* reuseUnchangedPeersSteps(last: Peer[], fetched: Peer[]): Steps<Peer[]> {
  if (last.length === 0 || fetched === last) return fetched;
  // A record fetched as the very object at its place in the last list (a
  // fetch of changes hands back those it did not change) is that record;
  // only the others are matched by id and content.
  const result = new Array<Peer>(fetched.length);
  const taken = new Uint8Array(last.length);
  const others: number[] = [];
  for (let i = 0; i < fetched.length; i++) {
    if (i < last.length && fetched[i] === last[i]) {
      result[i] = last[i];
      taken[i] = 1;
    } else {
      others.push(i);
    }
  }
  if (others.length === 0 && fetched.length === last.length) return last;
  // Most ids carry one record; only repeated ones need the bookkeeping of `EarlierRecords`.
  const byId = new Map<string, Peer | EarlierRecords>();
  for (let i = 0; i < last.length; i++) {
    if (i % (RECORDS_PER_STEP * 8) === 0) yield;
    if (taken[i]) continue;
    const peer = last[i];
    const seen = byId.get(peer.id);
    if (seen === undefined) {
      byId.set(peer.id, peer);
    } else if (seen instanceof EarlierRecords) {
      seen.add(peer);
    } else {
      const records = new EarlierRecords();
      records.add(seen);
      records.add(peer);
      byId.set(peer.id, records);
    }
  }
  let unchanged = fetched.length === last.length;
  for (let k = 0; k < others.length; k++) {
    if (k % RECORDS_PER_STEP === 0) yield;
    const i = others[k];
    const peer = fetched[i];
    const earlier = byId.get(peer.id);
    let kept = peer;
    if (earlier instanceof EarlierRecords) {
      kept = earlier.take(peer) ?? peer;
    } else if (earlier !== undefined && sameJson(earlier, peer)) {
      // Each earlier record is handed out once.
      byId.delete(peer.id);
      kept = earlier;
    }
    result[i] = kept;
    if (unchanged && kept !== last[i]) unchanged = false;
  }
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
export function createStableSectionsMemo(): SectionsMemo {
  const sectionsFor = createSectionsMemo();
  let shown: Section[] = [];
  let made: Section[] = [];
  const stable = (peers: readonly Peer[], favoriteIds: readonly string[], searchText: string): Section[] => {
    const next = sectionsFor(peers, favoriteIds, searchText);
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
