// What the main screen shows of a list, one account's or that of all
// accounts: both views give this one shape, so the screen never asks which
// one it draws.

import type { Peer, Section } from "../model/types";

export interface ShownList {
  /** The top bar's title: the server's name, from two accounts on the account's, or "All accounts". */
  serverName: string;
  connectedCount: number;
  peerCount: number;
  /** When the list was last refreshed; null before the first success. */
  lastRefreshedAt: Date | null;
  /** A refresh of the list is running. */
  refreshing: boolean;
  /** The banner's text; null: no banner. */
  refreshError: string | null;
  /** The URL whose call failed with the banner's text, for the hint under it; absent: no hint. */
  bannerApiUrl?: string;
  sections: Section[];
  /** Each account's peers that the search runs over, for the values the search field offers; left out, none. */
  searchedPeers?: readonly (readonly Peer[])[];
  collapsedIds: string[];
  /** The ids as the sections' peers carry them. */
  favorites: Set<string>;
  watched: ReadonlySet<string>;
  /**
   * When the list shown is from, while its age is worth a line: the list
   * kept from an earlier run, or this run's while its refreshes keep failing.
   */
  listFrom?: Date | null;
  /** The name of the account that "Sign out" leaves, where the title does not name it. */
  signOutOf?: string | null;
  /** Given while the server rejects the token: the "Sign in again" button under the banner. */
  onSignInAgain?(): void;
  onRefresh(): void;
  onExpandAll(): void;
  onCollapseAll(): void;
  /** The row and header callbacks: one function each for as long as the view is shown. */
  onToggleCollapsed(sectionId: string): void;
  onToggleFavorite(peerId: string): void;
  onToggleWatch(peerId: string): void;
}
