// How many peers are connected: the one count behind the top bar, the
// account headings of the "All accounts" view and the tray's menu.

import type { Peer } from "./types";

/** How many of the peers are connected; a walk without a new array, for lists of many thousands. */
export function connectedCount(peers: readonly Peer[]): number {
  let count = 0;
  for (const peer of peers) if (peer.connected) count++;
  return count;
}
