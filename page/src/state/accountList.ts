// One account's list as the main screen shows it, and the way an account's
// peers become sections, which the "All accounts" view takes for each account.

import { useCallback, useMemo, useRef } from "preact/hooks";
import type { Account } from "../model/accounts";
import { connectedCount } from "../model/connectedCount";
import { lastResultOf } from "../model/lastResult";
import { listAgeFrom } from "../model/refreshHealth";
import { newestVersionOf } from "../model/searchFilters";
import type { SearchContext } from "../model/sections";
import { createStableSectionsMemo } from "../model/stableLists";
import type { Steps } from "../model/steps";
import type { Peer } from "../model/types";
import { type AccountView, type IdsByAccount, idsOf } from "./appState";
import { useIdleWork } from "./idleWork";
import type { IsNew } from "./newPeers";
import type { ShownList } from "./shownList";

/**
 * An account's peers on their way to its sections. Disconnected peers go
 * before the sections are built, so that badges and empty sections follow
 * "Connected only" as they follow a search. Each step gives back the same
 * list while its inputs stay the same: the sections memo compares the
 * peers it is handed by identity.
 */
export function createAccountSections() {
  const sectionsFor = createStableSectionsMemo();
  const connectedOf = lastResultOf((peers: readonly Peer[]) => peers.filter((peer) => peer.connected));
  const shownOf = (peers: readonly Peer[], connectedOnly: boolean) => (connectedOnly ? connectedOf(peers) : peers);
  const newestOf = lastResultOf(newestVersionOf);
  // The same context while its parts stay the same: the sections memo compares it by identity.
  let held:
    | {
        peers: readonly Peer[];
        watchedIds: readonly string[];
        noteOf: NoteOf | undefined;
        isNew: IsNew | undefined;
        context: SearchContext;
      }
    | undefined;
  const contextOf = (peers: readonly Peer[], lists: SearchLists = NO_LISTS): SearchContext => {
    // Left out rather than a lookup that finds nothing: without notes the plain search reads none.
    const { noteOf, isNew } = lists;
    if (
      !held ||
      held.peers !== peers ||
      held.watchedIds !== lists.watchedIds ||
      held.noteOf !== noteOf ||
      held.isNew !== isNew
    ) {
      // The newest version among all the account's peers, whatever "Connected only" hides.
      const context = { watchedIds: lists.watchedIds, noteOf, isNew, newestVersion: () => newestOf(peers) };
      held = { peers, watchedIds: lists.watchedIds, noteOf, isNew, context };
    }
    return held.context;
  };
  return {
    /** The peers that the sections hold. */
    shownOf,
    sections: (
      peers: readonly Peer[],
      connectedOnly: boolean,
      favoriteIds: readonly string[],
      searchText: string,
      lists?: SearchLists,
    ) => sectionsFor(shownOf(peers, connectedOnly), favoriteIds, searchText, contextOf(peers, lists)),
    /** The work of `sections` for a new list, as steps, so that it can be done in slices before the list is drawn. */
    prepare: (
      peers: readonly Peer[],
      connectedOnly: boolean,
      favoriteIds: readonly string[],
      searchText: string,
      lists?: SearchLists,
    ): Steps<void> =>
      sectionsFor.prepare(shownOf(peers, connectedOnly), favoriteIds, searchText, contextOf(peers, lists)),
    /** Makes ready the search of the peers that `shownOf` gave. */
    prepareSearch: sectionsFor.prepareSearch,
  };
}

export type AccountSections = ReturnType<typeof createAccountSections>;

type NoteOf = (peerId: string) => string | undefined;

/** The account's lists that filter terms read beside its peers. */
export interface SearchLists {
  watchedIds: readonly string[];
  /** The user's note on a peer; one function for as long as the notes stay the same. */
  noteOf?: NoteOf;
  /**
   * Whether a peer joined in the last 24 hours; one function per set read.
   * Left out until the account's set is read, and "is:new" matches nothing meanwhile.
   */
  isNew?: IsNew;
}

const NO_LISTS: SearchLists = { watchedIds: [] };

export interface AccountListInput {
  /** The account shown; null while signed out. */
  account: Account | null;
  feed: AccountView;
  /** The name the title shows from two accounts on; null: the server's name. */
  name: string | null;
  favorites: IdsByAccount;
  watched: IdsByAccount;
  collapsed: IdsByAccount;
  connectedOnly: boolean;
  searchText: string;
  /** The notes of an account's peers, which "note:" finds; left out, there are none. */
  notesOf?(accountId: string): ((peerId: string) => string | undefined) | undefined;
  /** The account's peers that joined lately, which "is:new" finds; undefined while not read. */
  newPeersOf?(accountId: string): IsNew | undefined;
  /** Shared with the preparation of the account's new lists, so that the work done then is not done again. */
  sections: AccountSections;
  refresh(account: Account): void;
  /** Offers "Sign in again" for the account. */
  signInAgain(account: Account): void;
}

/** The list of the account shown. Its counts are of all its peers, whatever the search and "Connected only". */
export function useAccountList(input: AccountListInput): ShownList {
  const { account, feed, sections: pipeline } = input;
  const id = account?.id ?? null;
  const favoriteIds = idsOf(input.favorites.lists, id);
  const favorites = useMemo(() => new Set(favoriteIds), [favoriteIds]);
  const watchedIds = idsOf(input.watched.lists, id);
  const watched = useMemo(() => new Set(watchedIds), [watchedIds]);
  const collapsedIds = idsOf(input.collapsed.lists, id);

  const shownPeers = pipeline.shownOf(feed.peers, input.connectedOnly);
  const noteOf = id === null ? undefined : input.notesOf?.(id);
  const sections = pipeline.sections(feed.peers, input.connectedOnly, favoriteIds, input.searchText, {
    watchedIds,
    noteOf,
    isNew: id === null ? undefined : input.newPeersOf?.(id),
  });
  const searchedPeers = useMemo(() => [feed.peers], [feed.peers]);
  // A new list's search index is made while the user reads it, not on the first letter typed.
  useIdleWork(shownPeers, pipeline.prepareSearch);
  const connected = useMemo(() => connectedCount(feed.peers), [feed.peers]);

  // The row and header callbacks act on the account shown when they are called.
  const latest = useRef(input);
  latest.current = input;
  const onToggleCollapsed = useCallback((sectionId: string) => {
    const { account: shown, collapsed } = latest.current;
    if (shown) collapsed.toggle(shown.id, sectionId);
  }, []);
  const onToggleFavorite = useCallback((peerId: string) => {
    const { account: shown, favorites: lists } = latest.current;
    if (shown) lists.toggle(shown.id, peerId);
  }, []);
  const onToggleWatch = useCallback((peerId: string) => {
    const { account: shown, watched: lists } = latest.current;
    if (shown) lists.toggle(shown.id, peerId);
  }, []);

  return {
    serverName: input.name ?? feed.serverName,
    connectedCount: connected,
    peerCount: feed.peers.length,
    lastRefreshedAt: feed.lastRefreshedAt,
    refreshing: feed.refreshing,
    refreshError: feed.refreshError,
    bannerApiUrl: account?.apiUrl,
    sections,
    searchedPeers,
    collapsedIds,
    favorites,
    watched,
    listFrom: listAgeFrom({
      keptFrom: feed.keptFrom,
      lastRefreshedAt: feed.lastRefreshedAt,
      answered: feed.answeredName !== null,
      failedInRow: feed.failedInRow,
    }),
    signOutOf: null,
    onSignInAgain: account && feed.problem === "rejected" ? () => input.signInAgain(account) : undefined,
    onRefresh: () => {
      if (account) input.refresh(account);
    },
    onExpandAll: () => {
      if (account) input.collapsed.load(account.id, []);
    },
    onCollapseAll: () => {
      if (account) {
        input.collapsed.load(
          account.id,
          sections.map((section) => section.id),
        );
      }
    },
    onToggleCollapsed,
    onToggleFavorite,
    onToggleWatch,
  };
}
