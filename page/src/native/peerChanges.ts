// Peer lists fetched as the changes since the last answer of the same
// sign-in: the native side names the runs of records that did not change,
// and those are the very records of that answer here. A refresh then parses
// only what changed, and a list that did not change costs almost nothing.

import { runAtOnce, type Steps } from "../model/steps";
import type { Credentials, Peer } from "../model/types";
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

/** The records an answer stands for, over the list of the answer it was asked to build on. */
export function* peersOfAnswerSteps(reply: ChangesAnswer, base: HeldAnswer | undefined): Steps<Peer[]> {
  if (typeof reply?.answer !== "string" || !Array.isArray(reply.peers)) throw new Error(UNREADABLE);
  if (reply.base !== null && reply.base !== base?.answer) throw new Error(UNREADABLE);
  const earlier = reply.base === null ? [] : base!.peers;
  const peers: Peer[] = [];
  for (let n = 0; n < reply.peers.length; n++) {
    if (n % ITEMS_PER_STEP === 0) yield;
    const item = reply.peers[n];
    if (!Array.isArray(item)) {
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
    const peers = await runSteps(peersOfAnswerSteps(reply, base));
    held.set(credentials, { answer: reply.answer, peers });
    return { peers, answer: reply.answer };
  };
}

export type PeerFetcher = ReturnType<typeof createPeerFetcher>;
