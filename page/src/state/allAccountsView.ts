// What the "All accounts" view shows: every account's heading and sections in
// one list, the favourites and watched peers of all of them, and the totals
// of the top bar; its buttons act on every account. Worked out only while
// the view is on.

import { useCallback, useMemo, useRef, useState } from "preact/hooks";
import type { Account } from "../model/accounts";
import {
  accountBlockId,
  accountOfBlock,
  type AccountPart,
  createAllAccountsSections,
  createScopedIdUnion,
  createScopedSections,
  unscopedId,
} from "../model/allAccounts";
import { connectedCount } from "../model/connectedCount";
import { oneLine } from "../model/displayName";
import { statusLine } from "../model/statusLine";
import type { Peer, Section } from "../model/types";
import { type AccountSections, createAccountSections } from "./accountList";
import { type AccountView, type IdsByAccount, idsOf, NO_ACCOUNT, toggledId } from "./appState";
import type { IsNew } from "./newPeers";
import type { ShownList } from "./shownList";

/** The title and window title of the "All accounts" view. */
export const ALL_ACCOUNTS_TITLE = "All accounts";

/** The accounts whose blocks are folded in the view; never saved. */
export function useFoldedAccounts() {
  const [ids, setIds] = useState<string[]>([]);
  const toggle = useCallback((accountId: string) => setIds((folded) => toggledId(folded, accountId)), []);
  const unfoldAll = useCallback(() => setIds([]), []);
  /** The account was signed out; an account signed in later may get its id. */
  const forget = useCallback((accountId: string) => setIds((folded) => folded.filter((id) => id !== accountId)), []);
  return { ids, toggle, unfoldAll, forget };
}

export type FoldedAccounts = ReturnType<typeof useFoldedAccounts>;

export interface AllAccountsInput {
  on: boolean;
  accounts: readonly Account[];
  /** The active account, which "Sign out" signs out. */
  activeId: string | null;
  /** The names shown, in the order of `accounts`. */
  names: readonly string[];
  feeds: ReadonlyMap<string, AccountView>;
  favorites: IdsByAccount;
  watched: IdsByAccount;
  collapsed: IdsByAccount;
  folded: FoldedAccounts;
  connectedOnly: boolean;
  searchText: string;
  /** The notes of an account's peers, which "note:" finds; left out, there are none. */
  notesOf?(accountId: string): ((peerId: string) => string | undefined) | undefined;
  /** Each account's peers that joined lately, which "is:new" finds; undefined while not read. */
  newPeersOf?(accountId: string): IsNew | undefined;
  refresh(account: Account): void;
}

/** What an account's list goes through on its way into the view; kept per account between draws. */
interface AccountPipeline {
  sections: AccountSections;
  scoped: (sections: Section[]) => Section[];
}

/**
 * The view while `input.on`; null otherwise. The top bar counts the peers
 * of every account, and its time is the oldest of the accounts' last
 * successful refreshes: everything shown is at least this fresh. An
 * account's failure shows in its heading, not in a banner.
 */
export function useAllAccountsView(input: AllAccountsInput): ShownList | null {
  const pipelines = useRef(new Map<string, AccountPipeline>()).current;
  const assemble = useMemo(createAllAccountsSections, []);
  const favoriteUnion = useMemo(createScopedIdUnion, []);
  const watchedUnion = useMemo(createScopedIdUnion, []);
  const collapsedUnion = useMemo(createScopedIdUnion, []);
  const sets = useRef<{ favorites: string[]; favoriteSet: Set<string>; watched: string[]; watchedSet: Set<string> }>();
  const searched = useRef<readonly (readonly Peer[])[]>();
  const folds = useRef<{ accounts: readonly string[]; sections: string[]; ids: string[] }>();

  // The row and header callbacks act on the account that the scoped id names.
  const latest = useRef(input);
  latest.current = input;
  const onToggleCollapsed = useCallback((sectionId: string) => {
    const { folded, collapsed } = latest.current;
    const account = accountOfBlock(sectionId);
    if (account !== null) return folded.toggle(account);
    const owner = unscopedId(sectionId);
    if (owner) collapsed.toggle(owner.accountId, owner.id);
  }, []);
  const onToggleFavorite = useCallback((peerId: string) => {
    const owner = unscopedId(peerId);
    if (owner) latest.current.favorites.toggle(owner.accountId, owner.id);
  }, []);
  const onToggleWatch = useCallback((peerId: string) => {
    const owner = unscopedId(peerId);
    if (owner) latest.current.watched.toggle(owner.accountId, owner.id);
  }, []);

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
      pipeline = { sections: createAccountSections(), scoped: createScopedSections(account.id) };
      pipelines.set(account.id, pipeline);
    }
    const favoriteIds = idsOf(input.favorites.lists, account.id);
    const own = pipeline.sections.sections(feed.peers, input.connectedOnly, favoriteIds, input.searchText, {
      watchedIds: idsOf(input.watched.lists, account.id),
      noteOf: input.notesOf?.(account.id),
      isNew: input.newPeersOf?.(account.id),
    });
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
      collapsed: input.folded.ids.includes(account.id),
      sections: pipeline.scoped(own),
    };
  });

  const byAccount = (lists: ReadonlyMap<string, string[]>) =>
    input.accounts.map((account) => ({ accountId: account.id, ids: idsOf(lists, account.id) }));
  const favorites = favoriteUnion(byAccount(input.favorites.lists));
  const watched = watchedUnion(byAccount(input.watched.lists));
  const held = sets.current;
  const favoriteSet = held && held.favorites === favorites ? held.favoriteSet : new Set(favorites);
  const watchedSet = held && held.watched === watched ? held.watchedSet : new Set(watched);
  sets.current = { favorites, favoriteSet, watched, watchedSet };

  const collapsedSections = collapsedUnion(byAccount(input.collapsed.lists));
  // The same list while nothing was folded or unfolded: the list lays itself out anew for a new one.
  const folded = input.folded.ids;
  const fold = folds.current;
  const collapsedIds =
    fold && fold.accounts === folded && fold.sections === collapsedSections
      ? fold.ids
      : [...folded.map(accountBlockId), ...collapsedSections];
  folds.current = { accounts: folded, sections: collapsedSections, ids: collapsedIds };

  const sections = assemble(parts);
  // The same lists while every account's peers stay the same.
  const peerLists = input.accounts.map((account) => (input.feeds.get(account.id) ?? NO_ACCOUNT).peers);
  const heldPeers = searched.current;
  if (!heldPeers || heldPeers.length !== peerLists.length || heldPeers.some((peers, i) => peers !== peerLists[i])) {
    searched.current = peerLists;
  }
  const active = input.accounts.findIndex((account) => account.id === input.activeId);
  return {
    serverName: ALL_ACCOUNTS_TITLE,
    connectedCount: connected,
    peerCount: total,
    lastRefreshedAt: oldest,
    refreshing,
    refreshError: null,
    sections,
    searchedPeers: searched.current,
    collapsedIds,
    favorites: favoriteSet,
    watched: watchedSet,
    listFrom: null,
    signOutOf: active >= 0 ? (input.names[active] ?? null) : null,
    onRefresh: () => {
      for (const account of input.accounts) input.refresh(account);
    },
    onExpandAll: () => {
      for (const account of input.accounts) input.collapsed.load(account.id, []);
      input.folded.unfoldAll();
    },
    // Each account's sections shown at that moment; its block stays as it is.
    onCollapseAll: () => {
      const byOwner = new Map<string, string[]>();
      for (const section of sections) {
        const owner = section.kind === "account" ? null : unscopedId(section.id);
        if (owner) byOwner.set(owner.accountId, [...(byOwner.get(owner.accountId) ?? []), owner.id]);
      }
      for (const [id, ids] of byOwner) input.collapsed.load(id, ids);
    },
    onToggleCollapsed,
    onToggleFavorite,
    onToggleWatch,
  };
}
