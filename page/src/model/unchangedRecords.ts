// The one place that decides which records of a new answer are the records
// shown before. What it hands back carries the earlier records wherever
// nothing in them changed, so that everything keyed by a record (rows,
// sections, the search index) is not made again; and for a list it made, it
// tells which places changed, so that no one else compares records again.

import { runAtOnce, type Steps } from "./steps";
import type { Peer } from "./types";

const hasOwn = Object.prototype.hasOwnProperty;

/** Whether two values read from JSON are equal, member by member; `skip` is a member not compared. */
function sameJson(a: unknown, b: unknown, skip?: string): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const isArray = Array.isArray(a);
  if (isArray !== Array.isArray(b)) return false;
  // Plain loops, arrays by index and equal members without a call: this runs
  // for every record of every answer that changed.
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
    count++;
    if (key === skip) {
      if (!hasOwn.call(bRecord, key)) return false;
      continue;
    }
    const x = aRecord[key];
    const y = bRecord[key];
    if (x !== y) {
      if (typeof x !== "object" || !sameJson(x, y)) return false;
    } else if (y === undefined && !hasOwn.call(bRecord, key)) {
      return false;
    }
  }
  for (const _key in bRecord) count--;
  return count === 0;
}

/** Whether two records differ at most in when their peer was last seen, which nothing but the details card reads. */
export function onlySeenAgain(a: Peer, b: Peer): boolean {
  return sameJson(a, b, "last_seen");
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

/** The places where a list differs from an earlier one of the same length. */
export interface ChangedPlaces {
  /** 1 at each changed place. */
  at: Uint8Array;
  /** The changed places in order. */
  list: number[];
}

/**
 * What is known of a list this module made: the list it was made over, and
 * where it holds records that are neither that list's record at the same
 * place nor that record only seen again (null when the lengths differ). The
 * earlier list is held weakly: each list would otherwise hold every list
 * before it, and each of those its answer's text.
 */
const madeFrom = new WeakMap<readonly Peer[], { earlier: WeakRef<readonly Peer[]>; changed: ChangedPlaces | null }>();

/**
 * The JSON text each list made from an answer was read from, and where each
 * of its records' texts begins (see `recordBounds`), when they were found.
 */
const answerTexts = new WeakMap<readonly Peer[], AnswerText>();

interface AnswerText {
  text: string;
  bounds: Int32Array | null;
}

/**
 * Where `list` differs from `earlier` as this module found when it made
 * `list` over `earlier`: an empty list of places when `list` is `earlier`,
 * null when the lengths differ, undefined when it was not made over it.
 */
export function changedPlacesSince(list: readonly Peer[], earlier: readonly Peer[]): ChangedPlaces | null | undefined {
  if (list === earlier) return { at: new Uint8Array(list.length), list: [] };
  const made = madeFrom.get(list);
  return made && made.earlier.deref() === earlier ? made.changed : undefined;
}

/** Records compared between two points where the work may pause. */
const RECORDS_PER_STEP = 256;

/**
 * The fetched list, in its own order, with the records of the last list
 * taken over wherever they equal the fetched ones: a record equal to the
 * last list's record at its own place takes that one, and each other the
 * earliest equal record of the last list not taken yet (each earlier record
 * once). The rows of unchanged peers then see the very same record after a
 * refresh and are not drawn again; a list that did not change at all is the
 * last list itself, so nothing derived from it is computed again.
 */
export function reuseUnchangedPeers(last: readonly Peer[], fetched: Peer[]): Peer[] {
  return runAtOnce(reuseUnchangedPeersSteps(last, fetched));
}

/** `reuseUnchangedPeers` in steps of RECORDS_PER_STEP records. */
export function* reuseUnchangedPeersSteps(last: readonly Peer[], fetched: Peer[]): Steps<Peer[]> {
  if (fetched === last) return fetched;
  if (last.length === 0) return fetched;
  const sameLength = fetched.length === last.length;
  const changed: ChangedPlaces | null = sameLength ? { at: new Uint8Array(fetched.length), list: [] } : null;
  const noteChange = (i: number, kept: Peer) => {
    if (changed && kept !== last[i] && !onlySeenAgain(kept, last[i])) {
      changed.at[i] = 1;
      changed.list.push(i);
    }
  };
  // Place by place first: most records of an answer stand where they stood,
  // and comparing there needs no look-up.
  const result = new Array<Peer>(fetched.length);
  const taken = new Uint8Array(last.length);
  const others: number[] = [];
  const common = Math.min(last.length, fetched.length);
  for (let i = 0; i < fetched.length; i++) {
    if (i % (RECORDS_PER_STEP * 4) === 0) yield;
    const peer = fetched[i];
    const earlier = i < common ? last[i] : undefined;
    if (earlier !== undefined && (earlier === peer || (earlier.id === peer.id && sameJson(earlier, peer)))) {
      result[i] = earlier;
      taken[i] = 1;
    } else {
      others.push(i);
    }
  }
  if (others.length === 0 && sameLength) return last as Peer[];
  // The rest by id and content. Most ids carry one record; only repeated ones
  // need the bookkeeping of `EarlierRecords`.
  const byId = new Map<string, Peer | EarlierRecords>();
  for (let i = 0; i < last.length; i++) {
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
  yield;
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
    if (i < common) noteChange(i, kept);
  }
  if (sameLength && result.every((peer, i) => peer === last[i])) return last as Peer[];
  madeFrom.set(result, { earlier: new WeakRef(last), changed });
  return result;
}

const UNREADABLE = "The peer list could not be read";

/** The last member of a record as the native side writes it; no group has it. */
const LAST_MEMBER = ',"country_code":';
const RECORD_START = '{"id":';
const QUOTE = 34;
const BACKSLASH = 92;
const COMMA = 44;
const CLOSING_BRACE = 125;
const CLOSING_BRACKET = 93;

/**
 * Where each record's text begins in a peer list written as the native side
 * writes it (compact, members in their fixed order, "country_code" last),
 * and after the last one the text's length: record i is the text from
 * bounds[i] up to one before bounds[i + 1]. Null for any other text. A
 * member name with its quotes cannot stand inside a JSON string, whose
 * quotes are escaped, so the search cannot meet one there.
 */
export function recordBounds(text: string): Int32Array | null {
  if (text.charCodeAt(0) !== 0x5b) return null;
  if (text === "[]") return Int32Array.of(text.length);
  const bounds: number[] = [];
  let start = 1;
  for (;;) {
    if (!text.startsWith(RECORD_START, start)) return null;
    bounds.push(start);
    const member = text.indexOf(LAST_MEMBER, start);
    if (member < 0) return null;
    let at = member + LAST_MEMBER.length;
    if (text.startsWith("null", at)) {
      at += 4;
    } else if (text.charCodeAt(at) === QUOTE) {
      // The closing quote: one not escaped by an odd run of backslashes.
      let quote = at;
      for (;;) {
        quote = text.indexOf('"', quote + 1);
        if (quote < 0) return null;
        let slashes = 0;
        while (text.charCodeAt(quote - 1 - slashes) === BACKSLASH) slashes++;
        if (slashes % 2 === 0) break;
      }
      at = quote + 1;
    } else {
      return null;
    }
    if (text.charCodeAt(at) !== CLOSING_BRACE) return null;
    const after = text.charCodeAt(at + 1);
    if (after === CLOSING_BRACKET && at + 2 === text.length) {
      bounds.push(text.length);
      return Int32Array.from(bounds);
    }
    if (after !== COMMA) return null;
    start = at + 2;
  }
}

/** Records read or taken over between two points where the work may pause. */
const TEXTS_PER_STEP = 1024;

/**
 * The records of `text` by the texts of its records: where a record's text
 * is that of the same place in the answer the list shown was read from, the
 * shown record (which stands for that text); elsewhere the record read from
 * its own text. Null when a record's text does not read as one.
 */
function* recordsByTextSteps(
  shown: readonly Peer[],
  before: { text: string; bounds: Int32Array },
  text: string,
  bounds: Int32Array,
): Steps<Peer[] | null> {
  const count = bounds.length - 1;
  const earlierCount = before.bounds.length - 1;
  const records = new Array<Peer>(count);
  for (let i = 0; i < count; i++) {
    if (i % TEXTS_PER_STEP === 0) yield;
    const from = bounds[i];
    const to = bounds[i + 1] - 1;
    if (i < earlierCount) {
      const earlierFrom = before.bounds[i];
      const earlierTo = before.bounds[i + 1] - 1;
      if (to - from === earlierTo - earlierFrom && text.slice(from, to) === before.text.slice(earlierFrom, earlierTo)) {
        records[i] = shown[i];
        continue;
      }
    }
    let record: unknown;
    try {
      record = JSON.parse(text.slice(from, to));
    } catch {
      return null;
    }
    if (typeof record !== "object" || record === null || Array.isArray(record)) return null;
    records[i] = record as Peer;
  }
  return records;
}

/**
 * The list an answer's JSON text stands for, over the list shown: the list
 * shown itself when the text is the one it was read from (no record is read
 * or compared); else, where the list shown was read from an answer too, only
 * the records whose texts changed are read; else the whole text is read. The
 * records read are then matched with the list shown. The text is remembered
 * with the list, for the next answer, and the list shown forgets its own.
 */
export function* peersOfAnswerSteps(shown: readonly Peer[], text: string): Steps<Peer[]> {
  const before = answerTexts.get(shown);
  if (before?.text === text) return shown as Peer[];
  const bounds = recordBounds(text);
  let fetched: Peer[] | null = null;
  if (bounds && before?.bounds && before.bounds.length - 1 === shown.length) {
    fetched = yield* recordsByTextSteps(shown, { text: before.text, bounds: before.bounds }, text, bounds);
  }
  if (!fetched) {
    const read: unknown = JSON.parse(text);
    if (!Array.isArray(read)) throw new Error(UNREADABLE);
    fetched = read as Peer[];
    // The reading is one long call: input waiting behind it goes first.
    yield;
  }
  const peers = yield* reuseUnchangedPeersSteps(shown, fetched);
  // The next answer is read over the list made here. The list shown may be
  // held a while longer (by a render, a closure), and its text of some MB with it.
  if (peers !== shown) answerTexts.delete(shown);
  answerTexts.set(peers, { text, bounds: bounds && bounds.length - 1 === peers.length ? bounds : null });
  return peers;
}

/** The answer text a list was read from, if this module read it from one. */
export function answerTextOf(list: readonly Peer[]): string | undefined {
  return answerTexts.get(list)?.text;
}
