// Watched peers: what changed for them between two applied answers, and the
// one desktop notification that tells it.

import { displayName } from "./displayName";
import type { Peer } from "./types";

export type WatchChangeKind = "connected" | "disconnected" | "gone";

export interface WatchChange {
  name: string;
  kind: WatchChangeKind;
}

/** A change of one watched peer, told apart by its id. */
export interface WatchedChange extends WatchChange {
  id: string;
}

/** The first record of each watched id: an answer may repeat an id, the list draws the first. */
function firstById(peers: readonly Peer[], watched: ReadonlySet<string>): Map<string, Peer> {
  const byId = new Map<string, Peer>();
  for (const peer of peers) if (watched.has(peer.id) && !byId.has(peer.id)) byId.set(peer.id, peer);
  return byId;
}

/**
 * The watched peers of `previous` whose `connected` differs in `next`, or that
 * `next` no longer holds, in the order of `previous`. A watched peer that
 * only now appears is no change: there is nothing it changed from.
 */
export function watchedChanges(
  previous: readonly Peer[],
  next: readonly Peer[],
  watched: ReadonlySet<string>,
): WatchedChange[] {
  if (watched.size === 0) return [];
  const now = firstById(next, watched);
  const changes: WatchedChange[] = [];
  for (const before of firstById(previous, watched).values()) {
    const after = now.get(before.id);
    if (!after) changes.push({ id: before.id, name: before.name, kind: "gone" });
    else if (after.connected !== before.connected) {
      changes.push({ id: after.id, name: after.name, kind: after.connected ? "connected" : "disconnected" });
    }
  }
  return changes;
}

/**
 * "web-1 connected", "web-1 disconnected", "web-1 is gone from the account",
 * the name as `displayName` makes it: it comes from the server.
 */
export function watchChangeText({ name, kind }: WatchChange): string {
  const shown = displayName(name);
  return kind === "gone" ? `${shown} is gone from the account` : `${shown} ${kind}`;
}

/** A body lists at most this many changes, then "and N more": a notification is not a report. */
export const NOTIFICATION_LINES_MAX = 10;

export interface WatchNotification {
  summary: string;
  /** One line per change (at most `NOTIFICATION_LINES_MAX`, then "and N more"); empty when the summary says it all. */
  body: string;
}

/** One notification for all the changes of one answer, or null when there are none. */
export function watchNotification(changes: readonly WatchChange[]): WatchNotification | null {
  if (changes.length === 0) return null;
  if (changes.length === 1) return { summary: watchChangeText(changes[0]), body: "" };
  return { summary: `${changes.length} watched peers changed`, body: notificationBody(changes.map(watchChangeText)) };
}

/** A notification's summary, with " · ACCOUNT" when an account's name is given: from two accounts on. */
export function accountSummary(summary: string, accountName: string | null): string {
  return accountName === null ? summary : `${summary} · ${accountName}`;
}

/** The lines of a notification's body: at most `NOTIFICATION_LINES_MAX`, then "and N more". */
export function notificationBody(lines: readonly string[]): string {
  const shown = lines.slice(0, NOTIFICATION_LINES_MAX);
  const rest = lines.length - shown.length;
  if (rest > 0) shown.push(`and ${rest} more`);
  return shown.join("\n");
}

/** "Notify after": how many minutes a watched peer's disconnect lasts before it is told; 0 tells it at once. */
export const NOTIFY_AFTER_MINUTES = [0, 2, 5, 15] as const;
export type NotifyAfter = (typeof NOTIFY_AFTER_MINUTES)[number];

export function isNotifyAfter(value: unknown): value is NotifyAfter {
  return NOTIFY_AFTER_MINUTES.includes(value as NotifyAfter);
}

/** The disconnects of an account's watched peers that a delay holds back or has told. */
export interface HeldDisconnects {
  /** Down and not told yet: by id, the name and the time of the answer that showed it down. */
  waiting: ReadonlyMap<string, { name: string; since: number }>;
  /** Down, and the disconnect was told: its reconnect is news. */
  told: ReadonlySet<string>;
}

export const NO_HELD_DISCONNECTS: HeldDisconnects = { waiting: new Map(), told: new Set() };

/**
 * What of an answer's watched changes to tell, for a delay of `delayMinutes`,
 * the answer having arrived at `at`. Times are those of the answers alone:
 * a disconnect is told by the first answer at least the delay after the one
 * that showed it, if it still lasts, so a machine waking from sleep tells it
 * once, with its next answer. A reconnect is told only if its disconnect was;
 * a peer gone from the account is told at once. At 0 every change is told as
 * it comes. Peers no longer in `watched` are let go.
 */
export function heldWatchChanges(
  held: HeldDisconnects,
  changes: readonly WatchedChange[],
  at: number,
  delayMinutes: NotifyAfter,
  watched: ReadonlySet<string>,
): { held: HeldDisconnects; tell: WatchedChange[] } {
  if (delayMinutes === 0) return { held: NO_HELD_DISCONNECTS, tell: [...changes] };
  const delay = delayMinutes * 60_000;
  const waiting = new Map([...held.waiting].filter(([id]) => watched.has(id)));
  const told = new Set([...held.told].filter((id) => watched.has(id)));
  const tell: WatchedChange[] = [];
  for (const change of changes) {
    const { id } = change;
    if (change.kind === "disconnected") {
      if (!told.has(id) && !waiting.has(id)) waiting.set(id, { name: change.name, since: at });
      continue;
    }
    const wasTold = told.delete(id);
    waiting.delete(id);
    if (change.kind === "gone" || wasTold) tell.push(change);
  }
  for (const [id, { name, since }] of waiting) {
    if (at - since < delay) continue;
    waiting.delete(id);
    told.add(id);
    tell.push({ id, name, kind: "disconnected" });
  }
  return { held: { waiting, told }, tell };
}
