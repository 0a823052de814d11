// What the "All accounts" view shows: every account's heading and sections in
// one list, the favourites and watched peers of all of them, and the totals
// of the top bar. Worked out only while the view is on.

import { useMemo, useRef } from "preact/hooks";
import type { Account } from "../model/accounts";
import {
  accountBlockId,
  type AccountPart,
  createAllAccountsSections,
  createScopedIdUnion,
  createScopedSections,
} from "../model/allAccounts";
import { oneLine } from "../model/displayName";
import { createStableSectionsMemo } from "../model/stableLists";
import { connectedCount } from "../model/connectedCount";
import { statusLine } from "../model/statusLine";
import type { Peer, Section } from "../model/types";
import { type AccountView, idsOf, NO_ACCOUNT } from "./appState";

export interface AllAccountsInput {
  on: boolean;
  accounts: readonly Account[];
  /** The names shown, in the order of `accounts`. */
  names: readonly string[];
  feeds: ReadonlyMap<string, AccountView>;
  favorites: ReadonlyMap<string, string[]>;
  watched: ReadonlyMap<string, string[]>;
  collapsed: ReadonlyMap<string, string[]>;
  /** The accounts whose blocks are folded. */
  foldedAccounts: readonly string[];
  connectedOnly: boolean;
  searchText: string;
}

export interface AllAccountsView {
  sections: Section[];
  /** Scoped ids. */
  favorites: Set<string>;
  watched: Set<string>;
  collapsedIds: string[];
  connected: number;
  total: number;
  /** The oldest of the accounts' last successful refreshes: everything shown is at least this fresh. */
  lastRefreshedAt: Date | null;
  refreshing: boolean;
}

/** What an account's list goes through on its way into the view; kept per account between draws. */
interface AccountPipeline {
  shown: { peers: readonly Peer[]; connectedOnly: boolean; result: Peer[] } | null;
  sectionsFor: ReturnType<typeof createStableSectionsMemo>;
  scoped: (sections: Section[]) => Section[];
}

/** The view's contents while `input.on`; null otherwise. */
export function useAllAccountsView(input: AllAccountsInput): AllAccountsView | null {
  const pipelines = useRef(new Map<string, AccountPipeline>()).current;
  const assemble = useMemo(createAllAccountsSections, []);
  const favoriteUnion = useMemo(createScopedIdUnion, []);
  const watchedUnion = useMemo(createScopedIdUnion, []);
  const collapsedUnion = useMemo(createScopedIdUnion, []);
  const sets = useRef<{ favorites: string[]; favoriteSet: Set<string>; watched: string[]; watchedSet: Set<string> }>();
  const folds = useRef<{ accounts: readonly string[]; sections: string[]; ids: string[] }>();

  if (!input.on) {
    pipelines.clear();
    return null;
  }
  for (const id of [...pipelines.keys()]) {
    if (!input.accounts.some((account) => account.id === id)) pipelines.delete(id);
  }

  const filtered = input.searchText !== "" || input.connectedOnly;
  let connected = 0;
  let total = 0;
  let oldest: Date | null = null;
  let refreshing = false;
  const parts: AccountPart[] = input.accounts.map((account, i) => {
    const feed = input.feeds.get(account.id) ?? NO_ACCOUNT;
    let pipeline = pipelines.get(account.id);
    if (!pipeline) {
      pipeline = { shown: null, sectionsFor: createStableSectionsMemo(), scoped: createScopedSections(account.id) };
      pipelines.set(account.id, pipeline);
    }
    const last = pipeline.shown;
    if (!last || last.peers !== feed.peers || last.connectedOnly !== input.connectedOnly) {
      const result = input.connectedOnly ? feed.peers.filter((peer) => peer.connected) : feed.peers;
      pipeline.shown = { peers: feed.peers, connectedOnly: input.connectedOnly, result };
    }
    const own = pipeline.sectionsFor(pipeline.shown!.result, idsOf(input.favorites, account.id), input.searchText);
    const accountConnected = connectedCount(feed.peers);
    connected += accountConnected;
    total += feed.peers.length;
    refreshing ||= feed.refreshing;
    if (feed.lastRefreshedAt && (!oldest || feed.lastRefreshedAt < oldest)) oldest = feed.lastRefreshedAt;
    const failing = feed.refreshError !== null;
    const line = failing
      ? oneLine(feed.refreshError!)
      : filtered && own.length === 0
        ? "No matches."
        : statusLine(accountConnected, feed.peers.length, feed.lastRefreshedAt);
    return {
      accountId: account.id,
      name: input.names[i] ?? account.apiUrl,
      block: { connected: accountConnected, total: feed.peers.length, line, failing },
      collapsed: input.foldedAccounts.includes(account.id),
      sections: pipeline.scoped(own),
    };
  });

  const byAccount = (lists: ReadonlyMap<string, string[]>) =>
    input.accounts.map((account) => ({ accountId: account.id, ids: idsOf(lists, account.id) }));
  const favorites = favoriteUnion(byAccount(input.favorites));
  const watched = watchedUnion(byAccount(input.watched));
  const held = sets.current;
  const favoriteSet = held && held.favorites === favorites ? held.favoriteSet : new Set(favorites);
  const watchedSet = held && held.watched === watched ? held.watchedSet : new Set(watched);
  sets.current = { favorites, favoriteSet, watched, watchedSet };

  const collapsedSections = collapsedUnion(byAccount(input.collapsed));
  // The same list while nothing was folded or unfolded: the list lays itself out anew for a new one.
  const fold = folds.current;
  const collapsedIds =
    fold && fold.accounts === input.foldedAccounts && fold.sections === collapsedSections
      ? fold.ids
      : [...input.foldedAccounts.map(accountBlockId), ...collapsedSections];
  folds.current = { accounts: input.foldedAccounts, sections: collapsedSections, ids: collapsedIds };

  return {
    sections: assemble(parts),
    favorites: favoriteSet,
    watched: watchedSet,
    collapsedIds,
    connected,
    total,
    lastRefreshedAt: oldest,
    refreshing,
  };
}
