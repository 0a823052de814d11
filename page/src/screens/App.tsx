import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { type Account, accountNames, cleanAccountName } from "../model/accounts";
import { type Clock, realClock } from "../model/clock";
import { trayHealth } from "../model/refreshHealth";
import { serverDisplayName } from "../model/serverName";
import { noSteps } from "../model/steps";
import { trayAccounts } from "../model/trayAccounts";
import { oneLine } from "../model/displayName";
import type { Peer } from "../model/types";
import { unreadTokensText } from "../native/accountSettings";
import { errorText } from "../native/bridge";
import { createHistoryQueries, type HistoryQueries } from "../native/historyQueries";
import type { KeptListStore } from "../native/keptList";
import { listenToNative } from "../native/nativeMessages";
import { pageSettings, type Settings } from "../native/settings";
import { useAccountFeeds } from "../state/accountFeeds";
import { activitySourcesOf, historySourceOf, olderAgentsIn } from "../state/activity";
import { useAccountNotices } from "../state/accountNotices";
import { useAppearance } from "../state/appearance";
import { createAccountSections, useAccountList } from "../state/accountList";
import { useAllAccountsView, useFoldedAccounts } from "../state/allAccountsView";
import { ClockContext } from "../state/clockContext";
import { HistorySourceContext } from "../state/historyContext";
import { NewestAgentContext, newestAgentFinder } from "../state/newestAgent";
import { nextActiveAfter, useAccounts } from "../state/accounts";
import {
  FRESH_LIST_VIEW,
  idsOf,
  NO_ACCOUNT,
  useConnectedOnly,
  useIdsByAccount,
  useRecordState,
} from "../state/appState";
import { useKeptList } from "../state/keptList";
import { asksForNewPeers, useNewPeers } from "../state/newPeers";
import { TerminalFoundContext, useTerminalFound } from "../state/terminal";
import { useTrayHealth } from "../state/trayHealth";
import { useSignIn } from "../state/signIn";
import { useTrayQuickMenu } from "../state/trayQuickMenu";
import { NO_NOTES } from "../model/notes";
import { NotesContext, sshLoginsOf, useNotesByAccount, useNoteTextLookups, useShownNotes } from "../state/notes";
import { useWatchedPeers, WatchProvider } from "../state/watchedPeers";
import { useWindowTitle } from "../state/windowTitle";
import type { AccountMenuModel, MenuNotices } from "./AccountMenu";
import { ActivityView } from "./ActivityView";
import { HeldWhileHidden } from "./HeldWhileHidden";
import { MainScreen } from "./MainScreen";
import { SignInScreen } from "./SignInScreen";

export { REFRESH_INTERVAL_MS } from "../state/accountFeeds";

export { ALREADY_SIGNED_IN, sameUrlNeeded } from "../state/signIn";

export interface AppProps {
  /** Where accounts, favourites and "Connected only" are kept; the real settings file by default. */
  settings?: Settings;
  /** Where the last list of each account is kept; by default the native side's store. */
  keptListStore?: KeptListStore;
  /** What the details card and Activity ask of the history; by default the native side's answers. */
  historyQueries?: HistoryQueries;
  /** What every time shown and every refresh timer goes by; the real clock by default. Fixed for the page's life. */
  clock?: Clock;
}

/** The page: loading notice, sign-in form or main screen, and all of their state. */
export function App({ settings = pageSettings, keptListStore, historyQueries, clock = realClock }: AppProps) {
  const [ready, setReady] = useState(false);
  const accounts = useAccounts();
  const [view, updateView] = useRecordState(FRESH_LIST_VIEW);
  // Each account's collapsed sections; never saved.
  const collapsed = useIdsByAccount(() => Promise.resolve());
  const folded = useFoldedAccounts();
  const favorites = useIdsByAccount((id, ids) => settings.saveFavorites(id, ids));
  const connectedOnly = useConnectedOnly(settings);
  const appearance = useAppearance(settings);
  const watched = useWatchedPeers(settings);
  const notes = useNotesByAccount((id, next) => settings.saveNotes(id, next));
  const [queries] = useState(() => historyQueries ?? createHistoryQueries());
  // The accounts whose new peers "is:new" finds: the one shown, or each in "All accounts".
  const newPeerAccounts = useMemo(
    () => (accounts.allView ? accounts.accounts : accounts.active ? [accounts.active] : []),
    [accounts.allView, accounts.accounts, accounts.active],
  );
  const newPeers = useNewPeers(queries.events, clock, asksForNewPeers(view.searchText), newPeerAccounts);
  // Each answer recorded may hold a join: the new peers are read again once it is in the history.
  const keptList = useKeptList(keptListStore, (account) => newPeers.recorded(account));
  const [activityOpen, setActivityOpen] = useState(false);
  const notices = useAccountNotices(settings);
  // The shown names of the latest draw, for answers that arrive between draws.
  const namesNow = useRef<{ accounts: Account[]; names: string[] }>({ accounts: [], names: [] });

  const onApplied = useCallback((account: Account, peers: readonly Peer[], _: string, appliedAt: number) => {
    const { accounts: all, names } = namesNow.current;
    const at = all.indexOf(account);
    const accountName = all.length > 1 && at >= 0 ? oneLine(names[at]) : null;
    watched.noteApplied(account, peers, accountName, {
      at: appliedAt,
      notifyAfter: notices.notifyAfterOf(account.id),
    });
    notices.noteApplied(account, peers, accountName);
  }, []);
  const accountSections = useMemo(createAccountSections, []);
  // A new list of the account shown gets its sections and their index made in slices before it is drawn.
  const prepare = (account: Account, peers: readonly Peer[]) =>
    accounts.isActive(account) && !accounts.allView
      ? accountSections.prepare(peers, connectedOnly.on, idsOf(favorites.lists, account.id), view.searchText)
      : noSteps();
  const feeds = useAccountFeeds({ keptList, isLive: accounts.isLive, onApplied, prepare, clock });
  const signIn = useSignIn({
    settings,
    accounts,
    onAdded: (added, start) => {
      const { id } = added.account;
      favorites.load(id, added.favorites);
      watched.load(id, added.watched);
      notices.load(id, added);
      collapsed.load(id, start.collapsedIds);
      feeds.open(added.account, { lastRefreshedAt: start.lastRefreshedAt });
      accounts.add(added.account);
    },
  });

  // Start: read the stored values together, once. This and the timers below
  // are layout effects only to run right after the render: a plain effect
  // would first wait for a frame to be drawn, on the way to the list.
  useLayoutEffect(() => {
    // Notes that cannot be read are none: the list works without them.
    const storedNotes = settings.loadNotes().catch(() => new Map());
    Promise.all([settings.loadAccounts(), settings.loadConnectedOnly(), storedNotes]).then(
      ([loaded, connectedOnlyStored, notesByAccount]) => {
        connectedOnly.load(connectedOnlyStored);
        for (const { account } of loaded.accounts) {
          const own = notesByAccount.get(account.id);
          if (own) notes.load(account.id, own);
        }
        for (const each of loaded.accounts) {
          const { account, favorites: favoriteIds, watched: watchedIds } = each;
          favorites.load(account.id, favoriteIds);
          watched.load(account.id, watchedIds);
          notices.load(account.id, each);
          feeds.open(account, { serverName: serverDisplayName(account.apiUrl) });
        }
        const names = new Map(loaded.accounts.map(({ account, name }) => [account.id, name]));
        const list = loaded.accounts.map(({ account }) => account);
        accounts.load(list, loaded.activeId, names, loaded.allView);
        const active = list.find((account) => account.id === loaded.activeId);
        if (active) signIn.fill({ apiUrl: active.apiUrl, token: active.token ?? "" });
        else if (loaded.unread) signIn.fill({ apiUrl: loaded.unread.apiUrl, error: unreadTokensText(loaded.unread) });
        setReady(true);
      },
      (failure) => {
        // Unreadable settings: offer the sign-in form and say why.
        signIn.fill({ error: errorText(failure) });
        setReady(true);
      },
    );
  }, []);

  // The accounts on the timer: the one shown (every one in the "All
  // accounts" view) and those with watched peers. An account switched to
  // refreshes at once.
  const watchedLists = watched.lists;
  const running = useMemo(
    () =>
      accounts.accounts.filter(
        (account) => accounts.allView || account.id === accounts.activeId || idsOf(watchedLists, account.id).length > 0,
      ),
    [accounts.accounts, accounts.activeId, accounts.allView, watchedLists],
  );
  const lastActive = useRef<Account | null>(null);
  useLayoutEffect(() => {
    const switched = accounts.active !== lastActive.current ? accounts.active : null;
    lastActive.current = accounts.active;
    feeds.run(running, switched);
  }, [running, accounts.active]);

  // The same names keep their array: what reads them (the tray, the details
  // card's history) is not asked again by each refresh.
  const lastNames = useRef<string[]>([]);
  const names = useMemo(() => {
    const next = accountNames(
      accounts.accounts.map((account) => ({
        name: accounts.names.get(account.id) ?? null,
        serverName: feeds.feeds.get(account.id)?.answeredName ?? serverDisplayName(account.apiUrl),
      })),
    );
    const last = lastNames.current;
    if (next.length === last.length && next.every((name, i) => name === last[i])) return last;
    return (lastNames.current = next);
  }, [accounts.accounts, accounts.names, feeds.feeds]);
  namesNow.current = { accounts: accounts.accounts, names };

  const active = accounts.active;
  const activeId = accounts.activeId;
  const several = accounts.accounts.length > 1;
  const feed = (activeId !== null && feeds.feeds.get(activeId)) || NO_ACCOUNT;

  /** Shows the account: its kept list while this run has no list of its own for it, and a refresh at once. */
  const switchTo = (id: string) => {
    const current = accounts.current();
    const target = current.accounts.find((candidate) => candidate.id === id);
    if (!target || (target.id === current.activeId && !current.allView)) return;
    accounts.activate(id);
    signIn.close();
    // The screen shows the switch; a file that keeps the earlier one is no news.
    settings.activateAccount(id).catch(() => undefined);
    if (current.allView) settings.saveAllView(false).catch(() => undefined);
    feeds.showKept(target, () => accounts.isActive(target));
  };
  const showAllAccounts = () => {
    const current = accounts.current();
    if (current.allView || current.accounts.length < 2) return;
    accounts.showAll(true);
    signIn.close();
    settings.saveAllView(true).catch(() => undefined);
  };

  const latestSwitch = useRef(switchTo);
  latestSwitch.current = switchTo;
  useEffect(
    () =>
      listenToNative((message) => {
        if (message.kind === "switch-account") latestSwitch.current(message.account);
        // Its refresh and timers do not change from one render to the next.
        else if (message.kind === "woke") feeds.refreshAll();
      }),
    [],
  );

  const signOut = async () => {
    const current = accounts.current();
    const leaving = current.accounts.find((candidate) => candidate.id === current.activeId);
    if (!leaving) return;
    const next = nextActiveAfter(current.accounts, leaving.id);
    try {
      await settings.removeAccount(leaving.id, next?.id ?? null);
    } catch {
      return;
    }
    keptList.signedOut(leaving);
    if (!next) {
      signIn.signedOut({
        lastRefreshedAt: feeds.feeds.get(leaving.id)?.lastRefreshedAt ?? null,
        collapsedIds: collapsed.latestOf(leaving.id),
      });
    }
    feeds.close(leaving);
    accounts.remove(leaving.id);
    folded.forget(leaving.id);
    favorites.drop(leaving.id);
    watched.drop(leaving.id);
    notes.drop(leaving.id);
    // A later account may get the same id: it must not find these notes.
    settings.saveNotes(leaving.id, NO_NOTES).catch(() => undefined);
    notices.drop(leaving.id);
    collapsed.drop(leaving.id);
    if (next) feeds.showKept(next, () => accounts.isActive(next));
  };

  const rename = (text: string) => {
    if (activeId === null) return;
    const name = cleanAccountName(text);
    accounts.rename(activeId, name);
    settings.renameAccount(activeId, name).catch(() => undefined);
  };

  const activeIndex = active ? accounts.accounts.indexOf(active) : -1;
  const notesOf = useNoteTextLookups(notes.byAccount);
  const shownNotes = useShownNotes(notes, activeId, accounts.allView);
  const exportNoteOf = useMemo(() => sshLoginsOf(shownNotes), [shownNotes]);
  const lists = {
    favorites,
    watched,
    collapsed,
    connectedOnly: connectedOnly.on,
    searchText: view.searchText,
    notesOf,
    newPeersOf: newPeers.isNewOf,
  };
  const oneAccount = useAccountList({
    account: active,
    feed,
    name: several ? (names[activeIndex] ?? null) : null,
    ...lists,
    sections: accountSections,
    refresh: feeds.refresh,
    signInAgain: signIn.startRenew,
  });
  const allAccounts = useAllAccountsView({
    on: accounts.allView,
    accounts: accounts.accounts,
    activeId,
    names,
    feeds: feeds.feeds,
    folded,
    ...lists,
    refresh: feeds.refresh,
  });
  const { watched: watchedIds, onToggleWatch, ...list } = allAccounts ?? oneAccount;
  useWindowTitle({
    signedIn: active !== null,
    several,
    title: list.serverName,
    answeredAt: feed.answeredName !== null ? feed.lastRefreshedAt : null,
  });

  const tray = useMemo(() => trayAccounts(accounts.accounts, names, activeId), [accounts.accounts, names, activeId]);
  useTrayQuickMenu({
    answered: feed.answeredName !== null,
    peers: feed.peers,
    favoriteIds: idsOf(favorites.lists, activeId),
    counts: allAccounts ? { connected: allAccounts.connectedCount, total: allAccounts.peerCount } : null,
    listFrom: allAccounts ? null : (oneAccount.listFrom ?? null),
    accounts: tray,
  });
  // Asked once the list is first shown: the sign-in form has no use for it.
  const terminalFound = useTerminalFound(ready && active !== null);
  useTrayHealth(trayHealth(feed.problem, feed.failingSince));

  /** The menu's notification items for the account shown alone. */
  function shownNotices(): MenuNotices | undefined {
    if (activeId === null || accounts.allView) return undefined;
    const id = activeId;
    const chosen = notices.choices.get(id);
    return {
      joinLeave: chosen?.notifyJoinLeave === true,
      notifyAfter: chosen?.notifyAfter ?? 0,
      onJoinLeave: (on) => notices.choose(id, { notifyJoinLeave: on || undefined }),
      onNotifyAfter: (minutes) => notices.choose(id, { notifyAfter: minutes || undefined }),
    };
  }
  const feedsNow = useRef(feeds.feeds);
  feedsNow.current = feeds.feeds;
  const [newestAgentOf] = useState(() =>
    newestAgentFinder(() => Array.from(feedsNow.current.values(), (each) => each.peers)),
  );

  const shownAccounts = { accounts: accounts.accounts, names, activeId, allView: accounts.allView };
  const historySource = useMemo(
    () => historySourceOf(shownAccounts, queries),
    [accounts.accounts, names, activeId, accounts.allView],
  );
  const activitySources = useMemo(
    () => activitySourcesOf(shownAccounts),
    [accounts.accounts, names, activeId, accounts.allView],
  );
  const showingActivity = activityOpen && active !== null;
  const shownPeerLists = accounts.allView ? Array.from(feeds.feeds.values(), (each) => each.peers) : [feed.peers];
  const olderAgents = useMemo(
    () => (showingActivity ? olderAgentsIn(shownPeerLists) : 0),
    [showingActivity, ...shownPeerLists],
  );

  const menu: AccountMenuModel = {
    accounts: accounts.accounts.map((candidate, i) => {
      const shown = candidate.id === activeId && !accounts.allView;
      // The failure of the account shown is in the banner.
      const failing = shown ? null : (feeds.feeds.get(candidate.id)?.failingSince ?? null);
      return { id: candidate.id, name: names[i], active: shown, unreachableSince: failing };
    }),
    allView: accounts.allView,
    onSwitch: switchTo,
    onShowAll: showAllAccounts,
    onAdd: signIn.startAdd,
    onRename: rename,
    currentName: activeId !== null ? (accounts.names.get(activeId) ?? null) : null,
    appearance: appearance.choice,
    onAppearance: appearance.choose,
    notices: shownNotices(),
    onActivity: active !== null ? () => setActivityOpen(true) : undefined,
  };

  if (!ready) {
    return (
      <div class="shell">
        <div class="centered muted">Loading…</div>
      </div>
    );
  }

  const signInForm = signIn.form(
    active !== null,
    (account) =>
      names[accounts.accounts.findIndex((each) => each.id === account.id)] ?? serverDisplayName(account.apiUrl),
  );
  if (signInForm) {
    const { fields, update, submit, cancel, heading } = signInForm;
    return (
      <SignInScreen
        {...fields}
        onApiUrlInput={(apiUrl) => update({ apiUrl })}
        onTokenInput={(token) => update({ token })}
        onSubmit={submit}
        onCancel={cancel}
        heading={heading}
      />
    );
  }
  return (
    <HeldWhileHidden>
      <ClockContext.Provider value={clock}>
        <WatchProvider watchedIds={watchedIds} toggle={onToggleWatch}>
          <TerminalFoundContext.Provider value={terminalFound}>
            <NotesContext.Provider value={shownNotes}>
              <NewestAgentContext.Provider value={newestAgentOf}>
                <HistorySourceContext.Provider value={historySource}>
                  {showingActivity ? (
                    <ActivityView
                      title={list.serverName}
                      sources={activitySources}
                      fetch={queries.events}
                      olderAgents={olderAgents}
                      onBack={() => setActivityOpen(false)}
                    />
                  ) : (
                    <MainScreen
                      {...list}
                      accountMenu={menu}
                      exportNoteOf={exportNoteOf}
                      onSignOut={() => void signOut()}
                      searchText={view.searchText}
                      onSearchInput={(searchText) => updateView({ searchText })}
                      connectedOnly={connectedOnly.on}
                      onToggleConnectedOnly={connectedOnly.toggle}
                      onSwitchAccount={(index) => {
                        const target = accounts.current().accounts[index];
                        if (target) switchTo(target.id);
                      }}
                      onShowAllAccounts={showAllAccounts}
                    />
                  )}
                </HistorySourceContext.Provider>
              </NewestAgentContext.Provider>
            </NotesContext.Provider>
          </TerminalFoundContext.Provider>
        </WatchProvider>
      </ClockContext.Provider>
    </HeldWhileHidden>
  );
}
