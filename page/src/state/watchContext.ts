// The watched peers as the list's menu, keys and details card reach them,
// without passing them through every row.

import { createContext } from "preact";

/** The ids of the watched peers; changes whenever one is watched or no longer. */
export const WatchedIdsContext = createContext<ReadonlySet<string>>(new Set());

/** Watches a peer or stops watching it; one function for the life of the page. Null: watching is not offered. */
export const ToggleWatchContext = createContext<((peerId: string) => void) | null>(null);
