// Peer lists fetched as the changes since the last answer of the same
// sign-in: the native side names the runs of records that did not change,
// and those are the very records of that answer here. A refresh then parses
// only what changed, and a list that did not change costs almost nothing.

import { runAtOnce, type Steps } from "../model/steps";
import type { Credentials, Peer, PeerGroup } from "../model/types";
import { invokeForText } from "./bridge";

/** A peer list as fetched, and the id of its answer, by which its list is kept. */
export interface FetchedPeers {
  peers: Peer[];
  answer: string;
}

/**
 * A record; [first, count]: that many records of the base answer from
 * `first` on; or [index, {last_seen}]: the base's record at `index` seen at
 * another time.
 */
type ChangeItem = Peer | [number, number] | [number, { last_seen: string | null }];

interface ChangesAnswer {
  answer: string;
  /** The answer the items build on; null when every item is a record. */
  base: string | null;
  peers: ChangeItem[];
}

interface HeldAnswer {
  answer: string;
  peers: Peer[];
  /** The group objects its records were given, by id. */
  groups?: ReadonlyMap<string, PeerGroup>;
}

const UNREADABLE = "The peer list could not be read";

/**
 * Answer items read between two pauses. At the turn of a minute every record
 * of a list may come as seen at another time, and each is then a new object.
 */
const ITEMS_PER_STEP = 1024;

/** Runs steps to their end, at once or in slices. */
type StepRunner = <T>(steps: Steps<T>) => T | Promise<T>;

/** The record seen at another time: only its last_seen differs. */
function seenAgain(record: Peer | undefined, change: { last_seen: unknown } | null): Peer {
  const lastSeen = change?.last_seen;
  if (!record || (typeof lastSeen !== "string" && lastSeen !== null)) throw new Error(UNREADABLE);
  if (Object.keys(change!).length !== 1) throw new Error(UNREADABLE);
  return { ...record, last_seen: lastSeen };
}

const sameGroup = (a: PeerGroup, b: PeerGroup) => a.name === b.name && a.peers_count === b.peers_count;

/**
 * Makes a record sent hold one object for each group, by id, where name and
 * peers_count agree too (the native side writes a group as these three): as
 * parsed, 20,000 peers in two of 100 groups each hold 40,000 group objects,
 * each with two texts of its own. `shared` gathers the groups of this
 * answer's records sent; a group it meets first is taken from `earlier`,
 * those of the answer before, where that holds it alike, so that a record
 * sent again shares the objects of the records taken over. Only one
 * answer's groups are kept so. The records are the answer's own, just
 * parsed, and no one holds them yet.
 */
function shareGroups(peer: Peer, shared: Map<string, PeerGroup>, earlier: ReadonlyMap<string, PeerGroup> | undefined) {
  const groups = peer.groups;
  for (let k = 0; k < groups.length; k++) {
    const group = groups[k];
    let known = shared.get(group.id);
    if (known === undefined) {
      const before = earlier?.get(group.id);
      known = before && sameGroup(before, group) ? before : group;
      shared.set(group.id, known);
    }
    if (known !== group && sameGroup(known, group)) groups[k] = known;
  }
}

/** Whether the items are one run over all of a base of `length` records. */
function isWholeList(items: ChangeItem[], length: number): boolean {
  if (length === 0 || items.length !== 1 || !Array.isArray(items[0])) return false;
  const [first, count] = items[0];
  return first === 0 && count === length;
}

/**
 * The records an answer stands for, over the list of the answer it was asked
 * to build on; the group objects of the records sent are entered in `groups`.
 */
export function* peersOfAnswerSteps(
  reply: ChangesAnswer,
  base: HeldAnswer | undefined,
  groups = new Map<string, PeerGroup>(),
): Steps<Peer[]> {
  if (typeof reply?.answer !== "string" || !Array.isArray(reply.peers)) throw new Error(UNREADABLE);
  if (reply.base !== null && reply.base !== base?.answer) throw new Error(UNREADABLE);
  const earlier = reply.base === null ? [] : base!.peers;
  if (isWholeList(reply.peers, earlier.length)) {
    // Nothing changed: the very list of the base, so that nothing made of it is made again.
    base!.groups?.forEach((group, id) => groups.set(id, group));
    return base!.peers;
  }
  const peers: Peer[] = [];
  for (let n = 0; n < reply.peers.length; n++) {
    if (n % ITEMS_PER_STEP === 0) yield;
    const item = reply.peers[n];
    if (!Array.isArray(item)) {
      shareGroups(item, groups, base?.groups);
      peers.push(item);
      continue;
    }
    const [first, second] = item;
    if (!Number.isInteger(first) || first < 0) throw new Error(UNREADABLE);
    if (typeof second === "object") {
      peers.push(seenAgain(earlier[first], second));
      continue;
    }
    if (!Number.isInteger(second) || second < 1 || first + second > earlier.length) throw new Error(UNREADABLE);
    for (let i = first; i < first + second; i++) peers.push(earlier[i]);
  }
  return peers;
}

/**
 * Fetches the peers of a sign-in (the credentials' very object), each time
 * as the changes to the answer last read for it. `runSteps` turns the answer
 * into records: in slices where the page's main thread has input to serve.
 */
export function createPeerFetcher(invokeText: typeof invokeForText = invokeForText, runSteps: StepRunner = runAtOnce) {
  const held = new WeakMap<Credentials, HeldAnswer>();
  return async (credentials: Credentials): Promise<FetchedPeers> => {
    const base = held.get(credentials);
    const text = await invokeText("fetch_peer_changes", {
      apiUrl: credentials.apiUrl,
      token: credentials.token,
      since: base?.answer ?? "",
    });
    const reply = JSON.parse(text) as ChangesAnswer;
    const groups = new Map<string, PeerGroup>();
    const peers = await runSteps(peersOfAnswerSteps(reply, base, groups));
    held.set(credentials, { answer: reply.answer, peers, groups });
    return { peers, answer: reply.answer };
  };
}

export type PeerFetcher = ReturnType<typeof createPeerFetcher>;
