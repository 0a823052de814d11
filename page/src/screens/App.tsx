import type { JSX } from "preact";
import { useCallback, useLayoutEffect, useMemo, useState } from "preact/hooks";
import { GENERIC_SERVER_NAME, serverDisplayName } from "../model/serverName";
import { createStableSectionsMemo, reuseUnchangedPeers } from "../model/stableLists";
import type { Credentials } from "../model/types";
import { errorText } from "../native/bridge";
import { fetchPeers, getServerName, setWindowTitle, testConnection } from "../native/commands";
import { PRODUCT_NAME } from "../native/identity";
import type { KeptListStore } from "../native/keptList";
import { pageSettings, type Settings } from "../native/settings";
import {
  createRefreshSequence,
  EMPTY_SIGN_IN_FORM,
  FRESH_LIST_VIEW,
  NO_ACCOUNT,
  toggledId,
  useActiveCredentials,
  useConnectedOnly,
  useFavorites,
  useRecordState,
} from "../state/appState";
import { useKeptList } from "../state/keptList";
import { useTrayQuickMenu } from "../state/trayQuickMenu";
import { useWatchedPeers, WatchProvider } from "../state/watchedPeers";
import { MainScreen } from "./MainScreen";
import { SignInScreen } from "./SignInScreen";

export const REFRESH_INTERVAL_MS = 30000;

export interface AppProps {
  /** Where credentials, favourites and "Connected only" are kept; the real settings file by default. */
  settings?: Settings;
  /** Where the last list is kept; by default the native side's store. */
  keptListStore?: KeptListStore;
}

/** The page: loading notice, sign-in form or main screen, and all of their state. */
export function App({ settings = pageSettings, keptListStore }: AppProps) {
  const [ready, setReady] = useState(false);
  const { credentials: activeCredentials, activate, isActive } = useActiveCredentials();
  const [form, updateForm] = useRecordState(EMPTY_SIGN_IN_FORM);
  const [account, updateAccount] = useRecordState(NO_ACCOUNT);
  const [view, updateView] = useRecordState(FRESH_LIST_VIEW);
  const favorites = useFavorites(settings);
  const connectedOnly = useConnectedOnly(settings);
  const watched = useWatchedPeers(settings);
  const keptList = useKeptList(keptListStore);

  // Start: read the stored values together, once. This and the refresh
  // below are layout effects only to run right after the render: a plain
  // effect would first wait for a frame to be drawn, on the way to the list.
  useLayoutEffect(() => {
    // Without them nothing is watched; the start goes on as without the feature.
    settings.loadWatched().then(watched.load, () => undefined);
    Promise.all([settings.loadCredentials(), settings.loadFavorites(), settings.loadConnectedOnly()]).then(
      ([credentials, favoriteIds, connectedOnlyStored]) => {
        favorites.load(favoriteIds);
        connectedOnly.load(connectedOnlyStored);
        if (credentials) {
          activate(credentials);
          updateForm({ apiUrl: credentials.apiUrl, token: credentials.token });
          updateAccount({ serverName: serverDisplayName(credentials.apiUrl) });
        }
        setReady(true);
      },
      (failure) => {
        // Unreadable settings: offer the sign-in form and say why.
        updateForm({ error: errorText(failure) });
        setReady(true);
      },
    );
  }, []);

  // Answers that arrive after a sign-out or a new sign-in belong to a record
  // no longer in use, and those of a refresh older than the last one applied
  // are out of date: both are dropped.
  const sequence = useMemo(createRefreshSequence, []);
  const refresh = useCallback(async (credentials: Credentials) => {
    const stillActive = () => isActive(credentials);
    if (!stillActive()) return;
    const turn = sequence.start();
    const applies = () => stillActive() && sequence.apply(turn);
    updateAccount({ refreshing: true, refreshError: null });
    const displayName = getServerName(credentials).catch(() => serverDisplayName(credentials.apiUrl));
    try {
      const [peers, name] = await Promise.all([fetchPeers(credentials), displayName]);
      if (applies()) {
        const lastRefreshedAt = new Date();
        // The banner of an older refresh that failed in the meantime no longer holds.
        updateAccount((last) => ({
          peers: reuseUnchangedPeers(last.peers, peers),
          serverName: name,
          lastRefreshedAt,
          refreshError: null,
          keptFrom: null,
        }));
        setWindowTitle(name);
        watched.noteApplied(credentials, peers);
        keptList.applied(credentials, peers);
      }
    } catch (failure) {
      if (applies()) {
        updateAccount({ refreshError: errorText(failure) });
        // Read beside the refresh's own ending, which does not wait for it.
        void keptList.failed(credentials, stillActive).then((kept) => {
          if (kept) updateAccount({ peers: kept.peers, keptFrom: kept.savedAt });
        });
      }
    }
    if (stillActive()) updateAccount({ refreshing: false });
  }, []);

  // A fixed period counted from when the record was taken: neither a slow
  // refresh nor the refresh button shifts it.
  useLayoutEffect(() => {
    if (!activeCredentials) return;
    void refresh(activeCredentials);
    const timer = setInterval(() => void refresh(activeCredentials), REFRESH_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [activeCredentials, refresh]);

  const signIn = async (event: JSX.TargetedEvent<HTMLFormElement, Event>) => {
    event.preventDefault();
    updateForm({ signingIn: true, error: null });
    const candidate: Credentials = { apiUrl: form.apiUrl.trim(), token: form.token.trim() };
    try {
      await testConnection(candidate);
      await settings.saveCredentials(candidate);
      activate(candidate);
    } catch (failure) {
      updateForm({ error: errorText(failure) });
    }
    updateForm({ signingIn: false });
  };

  const signOut = async () => {
    try {
      await settings.clearCredentials();
    } catch {
      return;
    }
    if (activeCredentials) keptList.signedOut(activeCredentials);
    activate(null);
    updateForm({ token: "" });
    // A refresh still running belongs to the record just dropped, so it no
    // longer counts as running; the time of the last refresh stays.
    updateAccount({
      peers: [],
      serverName: GENERIC_SERVER_NAME,
      refreshError: null,
      refreshing: false,
      keptFrom: null,
    });
    setWindowTitle(PRODUCT_NAME);
  };

  const toggleCollapsed = useCallback((sectionId: string) => {
    updateView((last) => ({ collapsedIds: toggledId(last.collapsedIds, sectionId) }));
  }, []);

  const sectionsFor = useMemo(createStableSectionsMemo, []);
  // Disconnected peers go before the sections are built, so that badges and
  // empty sections follow the choice as they follow a search. The same list
  // while neither input changes: the sections memo compares it by identity.
  const shownPeers = useMemo(
    () => (connectedOnly.on ? account.peers.filter((peer) => peer.connected) : account.peers),
    [account.peers, connectedOnly.on],
  );
  const sections = sectionsFor(shownPeers, favorites.ids, view.searchText);
  const connectedCount = useMemo(() => account.peers.filter((peer) => peer.connected).length, [account.peers]);
  useTrayQuickMenu(activeCredentials, account.lastRefreshedAt, account.peers, favorites.ids);

  if (!ready) {
    return (
      <div class="shell">
        <div class="centered muted">Loading…</div>
      </div>
    );
  }

  if (!activeCredentials) {
    return (
      <SignInScreen
        {...form}
        onApiUrlInput={(apiUrl) => updateForm({ apiUrl })}
        onTokenInput={(token) => updateForm({ token })}
        onSubmit={signIn}
      />
    );
  }

  return (
    <WatchProvider watched={watched}>
      <MainScreen
        serverName={account.serverName}
        connectedCount={connectedCount}
        peerCount={account.peers.length}
        lastRefreshedAt={account.lastRefreshedAt}
        refreshing={account.refreshing}
        onRefresh={() => void refresh(activeCredentials)}
        onSignOut={() => void signOut()}
        searchText={view.searchText}
        onSearchInput={(searchText) => updateView({ searchText })}
        onExpandAll={() => updateView({ collapsedIds: [] })}
        onCollapseAll={() => updateView({ collapsedIds: sections.map((section) => section.id) })}
        connectedOnly={connectedOnly.on}
        onToggleConnectedOnly={connectedOnly.toggle}
        refreshError={account.refreshError}
        sections={sections}
        collapsedIds={view.collapsedIds}
        favorites={favorites.set}
        onToggleCollapsed={toggleCollapsed}
        onToggleFavorite={favorites.toggle}
        keptFrom={account.keptFrom}
      />
    </WatchProvider>
  );
}
