// What the page asks of an account's history, which the native side answers
// over its file: one peer's state and stretches over a range (the details
// card), and a page of events (Activity). The page holds only what it shows.

import type { AccountKey } from "../model/accounts";
import type { HistoryEventKind, HistoryState, Stretch, StretchState } from "../model/historyText";
import { isNonEmptyText, isObject } from "../model/json";
import { call, type Call } from "./commands";

export interface HistoryEvent {
  kind: HistoryEventKind;
  id: string;
  /** The peer's name at the time, as the server gave it. */
  name: string;
  /** Milliseconds since the epoch. */
  at: number;
}

export interface PeerHistory {
  state: HistoryState | null;
  /** When the current state began; null when unknown. */
  since: number | null;
  /** `since` is only the first time the app saw the peer: it saw no change. */
  sinceBefore: boolean;
  /** Cover the range asked for, in order. */
  stretches: Stretch[];
  /** The share of the observed time connected; null when nothing was observed. */
  connectedShare: number | null;
  disconnects: number;
  /** Set when the oldest data was dropped at the bound. */
  historySince: number | null;
}

export interface EventPage {
  /** Newest first. */
  events: HistoryEvent[];
  historySince: number | null;
}

const STRETCH_STATES: ReadonlySet<string> = new Set<StretchState>(["connected", "offline", "unobserved"]);
const EVENT_KINDS: ReadonlySet<string> = new Set<HistoryEventKind>(["joined", "removed", "connected", "disconnected"]);

const isTime = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const timeOrNull = (value: unknown) => (isTime(value) ? value : null);

function isStretch(value: unknown): value is Stretch {
  return (
    isObject(value) &&
    isTime(value.from) &&
    isTime(value.to) &&
    value.to >= value.from &&
    typeof value.state === "string" &&
    STRETCH_STATES.has(value.state)
  );
}

function isEvent(value: unknown): value is HistoryEvent {
  return (
    isObject(value) &&
    typeof value.kind === "string" &&
    EVENT_KINDS.has(value.kind) &&
    isNonEmptyText(value.id) &&
    typeof value.name === "string" &&
    isTime(value.at)
  );
}

/** The answer of "peer_history" as far as it reads; null for one that is no object. */
export function peerHistoryOf(answer: unknown): PeerHistory | null {
  if (!isObject(answer)) return null;
  const state = answer.state === "connected" || answer.state === "offline" ? answer.state : null;
  const share = isTime(answer.connectedShare) ? Math.min(1, Math.max(0, answer.connectedShare)) : null;
  const disconnects = answer.disconnects;
  return {
    state,
    since: timeOrNull(answer.since),
    sinceBefore: answer.sinceBefore === true,
    stretches: Array.isArray(answer.stretches) ? answer.stretches.filter(isStretch) : [],
    connectedShare: share,
    disconnects:
      typeof disconnects === "number" && Number.isSafeInteger(disconnects) && disconnects > 0 ? disconnects : 0,
    historySince: timeOrNull(answer.historySince),
  };
}

/** The answer of "history_events" as far as it reads: events that do not are left out. */
export function eventPageOf(answer: unknown): EventPage {
  if (!isObject(answer)) return { events: [], historySince: null };
  return {
    events: Array.isArray(answer.events) ? answer.events.filter(isEvent) : [],
    historySince: timeOrNull(answer.historySince),
  };
}

/** The most events one call asks for: the native side answers at most this many. */
export const EVENT_PAGE_MAX = 1000;

export interface HistoryQueries {
  /** The peer's history over [from, to]; null when the call failed or its answer did not read. */
  peer(place: AccountKey, peerId: string, from: number, to: number): Promise<PeerHistory | null>;
  /** At most `limit` events older than `before` (null: up to now) whose peer's name holds `name`. */
  events(place: AccountKey, before: number | null, limit: number, name: string): Promise<EventPage>;
}

export function createHistoryQueries(invoke: Call = call): HistoryQueries {
  return {
    peer: (place, peerId, from, to) =>
      invoke("peer_history", { ...place, peer: peerId, from: String(from), to: String(to) }).then(
        peerHistoryOf,
        () => null,
      ),
    events: (place, before, limit, name) =>
      invoke("history_events", {
        ...place,
        before: before === null ? "" : String(before),
        limit: String(Math.max(1, Math.min(EVENT_PAGE_MAX, Math.floor(limit)))),
        name,
      }).then(eventPageOf),
  };
}
