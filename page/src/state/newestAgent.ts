// The newest agent version of a peer's account, as the details card reaches
// it without passing it through every row.

import { createContext } from "preact";
import { newestVersionOf } from "../model/searchFilters";
import type { Peer } from "../model/types";

/** The newest readable agent version among the peer's account's peers; null when none, or none is told. */
export const NewestAgentContext = createContext<(peer: Peer) => readonly number[] | null>(() => null);

/**
 * The context's function over the lists `lists` gives (each account's, as
 * shown): the newest of the one that holds the peer, worked out once a list.
 */
export function newestAgentFinder(lists: () => Iterable<readonly Peer[]>): (peer: Peer) => readonly number[] | null {
  const newestByList = new WeakMap<readonly Peer[], number[] | null>();
  return (peer) => {
    for (const peers of lists()) {
      if (!peers.includes(peer)) continue;
      let newest = newestByList.get(peers);
      if (newest === undefined) newestByList.set(peers, (newest = newestVersionOf(peers)));
      return newest;
    }
    return null;
  };
}
