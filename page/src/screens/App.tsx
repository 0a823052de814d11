import type { JSX } from "preact";
import { useCallback, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { serverDisplayName } from "../model/serverName";
import { createStableSectionsMemo, reuseUnchangedPeers } from "../model/stableLists";
import type { Credentials, Peer } from "../model/types";
import { errorText } from "../native/bridge";
import { fetchPeers, getServerName, setWindowTitle, testConnection } from "../native/commands";
import { pageSettings, type Settings } from "../native/settings";
import { MainScreen } from "./MainScreen";
import { SignInScreen } from "./SignInScreen";

export const REFRESH_INTERVAL_MS = 30000;

const DEFAULT_SERVER_NAME = "Velmora";
const DEFAULT_WINDOW_TITLE = "Velmora Clients";

export interface AppProps {
  /** Where credentials and favourites are kept; the real settings file by default. */
  settings?: Settings;
}

/** The page: loading notice, sign-in form or main screen, and all of their state. */
export function App({ settings = pageSettings }: AppProps) {
  const [ready, setReady] = useState(false);
  const [activeCredentials, setActiveCredentials] = useState<Credentials | null>(null);
  const [apiUrlInput, setApiUrlInput] = useState("");
  const [tokenInput, setTokenInput] = useState("");
  const [signInError, setSignInError] = useState<string | null>(null);
  const [signingIn, setSigningIn] = useState(false);
  const [allPeers, setAllPeers] = useState<Peer[]>([]);
  const [serverName, setServerName] = useState(DEFAULT_SERVER_NAME);
  const [favoriteIds, setFavoriteIds] = useState<string[]>([]);
  const [collapsedIds, setCollapsedIds] = useState<string[]>([]);
  const [searchText, setSearchText] = useState("");
  const [refreshing, setRefreshing] = useState(false);
  const [refreshError, setRefreshError] = useState<string | null>(null);
  const [lastRefreshedAt, setLastRefreshedAt] = useState<Date | null>(null);

  // The record whose refresh results the screen takes. It changes in the same
  // moment as the state, so an answer arriving before the next render is
  // already judged against the new record.
  const current = useRef<Credentials | null>(null);
  const activate = useCallback((credentials: Credentials | null) => {
    current.current = credentials;
    setActiveCredentials(credentials);
  }, []);

  // Start: read both stored values together, once. This and the refresh
  // below are layout effects only to run right after the render: a plain
  // effect would first wait for a frame to be drawn, on the way to the list.
  useLayoutEffect(() => {
    Promise.all([settings.loadCredentials(), settings.loadFavorites()]).then(
      ([credentials, favorites]) => {
        setFavoriteIds(favorites);
        if (credentials) {
          activate(credentials);
          setApiUrlInput(credentials.apiUrl);
          setTokenInput(credentials.token);
          setServerName(serverDisplayName(credentials.apiUrl));
        }
        setReady(true);
      },
      (failure) => {
        // Unreadable settings: offer the sign-in form and say why.
        setSignInError(errorText(failure));
        setReady(true);
      },
    );
  }, []);

  // Answers that arrive after a sign-out or a new sign-in belong to a record
  // no longer in use and are dropped.
  const refresh = useCallback(async (credentials: Credentials) => {
    const stillActive = () => current.current === credentials;
    if (!stillActive()) return;
    setRefreshing(true);
    setRefreshError(null);
    const displayName = getServerName(credentials).catch(() => serverDisplayName(credentials.apiUrl));
    try {
      const [peers, name] = await Promise.all([fetchPeers(credentials), displayName]);
      if (stillActive()) {
        setAllPeers((last) => reuseUnchangedPeers(last, peers));
        setServerName(name);
        setLastRefreshedAt(new Date());
        setWindowTitle(name);
      }
    } catch (failure) {
      if (stillActive()) setRefreshError(errorText(failure));
    }
    if (stillActive()) setRefreshing(false);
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
    setSigningIn(true);
    setSignInError(null);
    const candidate: Credentials = { apiUrl: apiUrlInput.trim(), token: tokenInput.trim() };
    try {
      await testConnection(candidate);
      await settings.saveCredentials(candidate);
      activate(candidate);
    } catch (failure) {
      setSignInError(errorText(failure));
    }
    setSigningIn(false);
  };

  const signOut = async () => {
    try {
      await settings.clearCredentials();
    } catch {
      return;
    }
    activate(null);
    setAllPeers([]);
    setTokenInput("");
    setServerName(DEFAULT_SERVER_NAME);
    setRefreshError(null);
    // A refresh still running belongs to the record just dropped.
    setRefreshing(false);
    setWindowTitle(DEFAULT_WINDOW_TITLE);
  };

  // One callback for the life of the page, so that the list need not be drawn
  // again for a new one; it reads the ids through a ref.
  const latestFavoriteIds = useRef(favoriteIds);
  latestFavoriteIds.current = favoriteIds;
  const toggleFavorite = useCallback(
    (peerId: string) => {
      const ids = latestFavoriteIds.current;
      const next = ids.includes(peerId) ? ids.filter((id) => id !== peerId) : [...ids, peerId];
      latestFavoriteIds.current = next;
      setFavoriteIds(next);
      // The star on screen is what counts; a failed write is not reported.
      settings.saveFavorites(next).catch(() => undefined);
    },
    [settings],
  );

  const toggleCollapsed = useCallback((sectionId: string) => {
    setCollapsedIds((ids) => (ids.includes(sectionId) ? ids.filter((id) => id !== sectionId) : [...ids, sectionId]));
  }, []);

  const sectionsFor = useMemo(createStableSectionsMemo, []);
  const sections = sectionsFor(allPeers, favoriteIds, searchText);
  const favorites = useMemo(() => new Set(favoriteIds), [favoriteIds]);
  const connectedCount = useMemo(() => allPeers.filter((peer) => peer.connected).length, [allPeers]);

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
        apiUrl={apiUrlInput}
        token={tokenInput}
        error={signInError}
        signingIn={signingIn}
        onApiUrlInput={setApiUrlInput}
        onTokenInput={setTokenInput}
        onSubmit={signIn}
      />
    );
  }

  return (
    <MainScreen
      serverName={serverName}
      connectedCount={connectedCount}
      peerCount={allPeers.length}
      lastRefreshedAt={lastRefreshedAt}
      refreshing={refreshing}
      onRefresh={() => void refresh(activeCredentials)}
      onSignOut={() => void signOut()}
      searchText={searchText}
      onSearchInput={setSearchText}
      onExpandAll={() => setCollapsedIds([])}
      onCollapseAll={() => setCollapsedIds(sections.map((section) => section.id))}
      refreshError={refreshError}
      sections={sections}
      collapsedIds={collapsedIds}
      favorites={favorites}
      onToggleCollapsed={toggleCollapsed}
      onToggleFavorite={toggleFavorite}
    />
  );
}
