// Peers that run an older agent than the newest one in their account. A
// version that does not read as plain dotted numbers counts for nothing, so
// that one test build cannot mark every peer as outdated.

import { compareAgentVersions, parseAgentVersion } from "./agentVersion";
import { newestVersionOf } from "./searchFilters";
import type { Peer } from "./types";

/** Whether the peer's agent reads as a version older than `newest`, the newest of its account. */
export function runsOlderAgent(peer: Peer, newest: readonly number[] | null): boolean {
  const parts = newest && parseAgentVersion(peer.version);
  return parts !== null && compareAgentVersions(parts, newest!) < 0;
}

/** The details card's agent line: "0.28.1 · newest here 0.30.2" for a peer behind, else its version. */
export function agentDetail(peer: Peer, newest: readonly number[] | null): string | null {
  return runsOlderAgent(peer, newest) ? `${peer.version} · newest here ${newest!.join(".")}` : peer.version;
}

/** How many peers (the first record of each id) run an older agent than their account's newest. */
export function olderAgentCount(peers: readonly Peer[]): number {
  const newest = newestVersionOf(peers);
  if (!newest) return 0;
  const seen = new Set<string>();
  let count = 0;
  for (const peer of peers) {
    if (seen.has(peer.id)) continue;
    seen.add(peer.id);
    if (runsOlderAgent(peer, newest)) count++;
  }
  return count;
}

/** "4 peers run an older agent", "1 peer runs an older agent"; null when none does. */
export function olderAgentsText(count: number): string | null {
  if (count === 0) return null;
  return count === 1 ? "1 peer runs an older agent" : `${count} peers run an older agent`;
}
