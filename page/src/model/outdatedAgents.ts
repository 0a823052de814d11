// Peers that run an older agent than the newest one in their account. A
// version that does not read as plain dotted numbers counts for nothing, so
// that one test build cannot mark every peer as outdated.

import { compareAgentVersions, parseAgentVersion } from "./agentVersion";
import type { Peer } from "./types";

export interface NewestAgent {
  /** As the peer that runs it gives it. */
  text: string;
  parts: number[];
}

/** The newest agent version among the peers; null when none reads as a version. */
export function newestAgent(peers: readonly Peer[]): NewestAgent | null {
  let newest: NewestAgent | null = null;
  for (const peer of peers) {
    const parts = parseAgentVersion(peer.version);
    if (parts && (!newest || compareAgentVersions(parts, newest.parts) > 0)) newest = { text: peer.version!, parts };
  }
  return newest;
}

/** Whether the peer's agent reads as a version older than `newest`. */
export function runsOlderAgent(peer: Peer, newest: NewestAgent | null): boolean {
  const parts = newest && parseAgentVersion(peer.version);
  return parts !== null && compareAgentVersions(parts, newest!.parts) < 0;
}

/** The details card's agent line: "0.28.1 · newest here 0.30.2" for a peer behind, else its version. */
export function agentDetail(peer: Peer, newest: NewestAgent | null): string | null {
  return runsOlderAgent(peer, newest) ? `${peer.version} · newest here ${newest!.text}` : peer.version;
}

/** How many peers (the first record of each id) run an older agent than their account's newest. */
export function olderAgentCount(peers: readonly Peer[]): number {
  const newest = newestAgent(peers);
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
