// Where the details card and Activity reach the accounts' history, without
// passing it through every row.

import { createContext } from "preact";
import type { AccountKey } from "../model/accounts";
import type { HistoryQueries } from "../native/historyQueries";

/** The account whose history holds a peer, and the peer's own id there. */
export interface HistoryPlace {
  place: AccountKey;
  id: string;
}

export interface HistorySource {
  /** Where the peer with this id, as the list shown carries it, has its history; null: nowhere. */
  placeOf(peerId: string): HistoryPlace | null;
  queries: HistoryQueries;
}

/** Null: the page keeps no history, and the card shows none. */
export const HistorySourceContext = createContext<HistorySource | null>(null);
