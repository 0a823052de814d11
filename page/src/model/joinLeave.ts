// Peers that joined the account or left it between two applied answers, and
// the one notification that tells it when the user asked for it.

import { displayName } from "./displayName";
import type { Peer } from "./types";
import { notificationBody, type WatchNotification } from "./watch";

export interface Membership {
  /** Names of the ids `next` holds and `previous` did not, in the order of `next`. */
  joined: string[];
  /** Names (as they were) of the ids `previous` held and `next` does not, in the order of `previous`. */
  removed: string[];
  /** How many peers `previous` held. */
  before: number;
}

/** The first record of each id: an answer may repeat an id, the list draws the first. */
function firstById(peers: readonly Peer[]): Map<string, Peer> {
  const byId = new Map<string, Peer>();
  for (const peer of peers) if (!byId.has(peer.id)) byId.set(peer.id, peer);
  return byId;
}

export function membershipChanges(previous: readonly Peer[], next: readonly Peer[]): Membership {
  const before = firstById(previous);
  const after = firstById(next);
  const joined = [...after.values()].filter((peer) => !before.has(peer.id)).map((peer) => peer.name);
  const removed = [...before.values()].filter((peer) => !after.has(peer.id)).map((peer) => peer.name);
  return { joined, removed, before: before.size };
}

const peers = (count: number) => (count === 1 ? "1 peer" : `${count} peers`);

/**
 * "ci-12 joined", "old-vm removed", or a count with a line each: "3 peers
 * joined", "2 peers removed", "3 peers joined, 2 removed". An answer that
 * removes more than half of the peers is more often the server's fault than
 * the network's: it says only "N peers left the list". Null when nobody
 * joined or left.
 */
export function membershipNotification({ joined, removed, before }: Membership): WatchNotification | null {
  if (removed.length * 2 > before) return { summary: `${peers(removed.length)} left the list`, body: "" };
  const lines = [
    ...joined.map((name) => `${displayName(name)} joined`),
    ...removed.map((name) => `${displayName(name)} removed`),
  ];
  if (lines.length === 0) return null;
  if (lines.length === 1) return { summary: lines[0], body: "" };
  const summary =
    removed.length === 0
      ? `${peers(joined.length)} joined`
      : joined.length === 0
        ? `${peers(removed.length)} removed`
        : `${peers(joined.length)} joined, ${removed.length} removed`;
  return { summary, body: notificationBody(lines) };
}
