// Watched peers: what changed for them between two applied answers, and the
// one desktop notification that tells it.

import { displayName } from "./displayName";
import type { Peer } from "./types";

export type WatchChangeKind = "connected" | "disconnected" | "gone";

export interface WatchChange {
  name: string;
  kind: WatchChangeKind;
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
): WatchChange[] {
  if (watched.size === 0) return [];
  const now = firstById(next, watched);
  const changes: WatchChange[] = [];
  for (const before of firstById(previous, watched).values()) {
    const after = now.get(before.id);
    if (!after) changes.push({ name: before.name, kind: "gone" });
    else if (after.connected !== before.connected) {
      changes.push({ name: after.name, kind: after.connected ? "connected" : "disconnected" });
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
  const lines = changes.slice(0, NOTIFICATION_LINES_MAX).map(watchChangeText);
  const rest = changes.length - lines.length;
  if (rest > 0) lines.push(`and ${rest} more`);
  return { summary: `${changes.length} watched peers changed`, body: lines.join("\n") };
}
