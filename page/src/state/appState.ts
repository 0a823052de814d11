// The page's state in groups of fields that change together, so that App
// reads as the flows between them.

import { useCallback, useMemo, useRef, useState } from "preact/hooks";
import { GENERIC_SERVER_NAME } from "../model/serverName";
import type { Credentials, Peer } from "../model/types";
import type { Settings } from "../native/settings";

/** The sign-in form: its fields as typed, the last failure, and whether an attempt runs. */
export interface SignInForm {
  apiUrl: string;
  token: string;
  error: string | null;
  signingIn: boolean;
}

export const EMPTY_SIGN_IN_FORM: SignInForm = { apiUrl: "", token: "", error: null, signingIn: false };

/** The account as the main screen shows it: its peers and name, and how the refreshes went. */
export interface AccountView {
  peers: Peer[];
  serverName: string;
  refreshing: boolean;
  refreshError: string | null;
  /** When the last successful refresh ended; null before the first one. */
  lastRefreshedAt: Date | null;
  /** While `peers` is the list kept from an earlier run: when it was kept. */
  keptFrom: Date | null;
}

export const NO_ACCOUNT: AccountView = {
  peers: [],
  serverName: GENERIC_SERVER_NAME,
  refreshing: false,
  refreshError: null,
  lastRefreshedAt: null,
  keptFrom: null,
};

/** How the user left the list: the search text and the collapsed sections. They outlast a sign-out. */
export interface ListView {
  searchText: string;
  collapsedIds: string[];
}

export const FRESH_LIST_VIEW: ListView = { searchText: "", collapsedIds: [] };

type Change<T> = Partial<T> | ((current: T) => Partial<T>);

/**
 * A record kept as one piece of state and changed a few fields at a time.
 * Changes apply in the order they are made; one that changes no field keeps
 * the record, so nothing is drawn again for it. `update` never changes.
 */
export function useRecordState<T extends object>(initial: T): [T, (change: Change<T>) => void] {
  const [record, setRecord] = useState(initial);
  const update = useCallback((change: Change<T>) => {
    setRecord((current) => {
      const fields = typeof change === "function" ? change(current) : change;
      const keys = Object.keys(fields) as (keyof T)[];
      return keys.some((key) => !Object.is(fields[key], current[key])) ? { ...current, ...fields } : current;
    });
  }, []);
  return [record, update];
}

/**
 * The credentials in use, null while signed out. `isActive` reads a ref that
 * changes in the same moment as the state, so an answer arriving before the
 * next render is already judged against the new record.
 */
export function useActiveCredentials() {
  const [credentials, setCredentials] = useState<Credentials | null>(null);
  const current = useRef<Credentials | null>(null);
  const activate = useCallback((next: Credentials | null) => {
    current.current = next;
    setCredentials(next);
  }, []);
  const isActive = useCallback((candidate: Credentials) => current.current === candidate, []);
  return { credentials, activate, isActive };
}

/**
 * Numbers the refreshes as they start. Refreshes may overlap, so their
 * answers can come back out of order; an answer or failure of a refresh
 * older than the last one applied would put older news over newer and is
 * dropped.
 */
export function createRefreshSequence() {
  let started = 0;
  let applied = 0;
  return {
    /** The number of a refresh that starts now. */
    start: () => ++started,
    /** Whether the outcome of refresh `n` may be applied; if so, it is the last one applied from now on. */
    apply(n: number): boolean {
      if (n < applied) return false;
      applied = n;
      return true;
    },
  };
}

/** The ids with `id` added at the end, or without it (every occurrence) when present. */
export function toggledId(ids: readonly string[], id: string): string[] {
  return ids.includes(id) ? ids.filter((other) => other !== id) : [...ids, id];
}

/**
 * A list of peer ids kept in the settings: `load` takes those read at start,
 * `toggle` adds or removes one and saves the whole list through `save`.
 * `toggle` is one function for the life of the page, so that the list need
 * not be drawn again for a new one; it reads the ids through a ref.
 */
export function useSavedIds(save: (ids: string[]) => Promise<void>) {
  const [ids, setIds] = useState<string[]>([]);
  const latest = useRef(ids);
  latest.current = ids;
  const latestSave = useRef(save);
  latestSave.current = save;
  const toggle = useCallback((peerId: string) => {
    const next = toggledId(latest.current, peerId);
    latest.current = next;
    setIds(next);
    // What the screen shows is what counts; a failed write is not reported.
    latestSave.current(next).catch(() => undefined);
  }, []);
  const set = useMemo(() => new Set(ids), [ids]);
  return { ids, latest, set, load: setIds, toggle };
}

/** The favourite peer ids (see `useSavedIds`). */
export function useFavorites(settings: Settings) {
  return useSavedIds((ids) => settings.saveFavorites(ids));
}

/**
 * The "Connected only" choice: `load` takes the one read at start, `toggle`
 * flips it and saves it. Like the favourites' `toggle`, one function for the
 * life of the page that reads the choice through a ref, so that two presses
 * before the next render save on and then off.
 */
export function useConnectedOnly(settings: Settings) {
  const [on, setOn] = useState(false);
  const latest = useRef(on);
  latest.current = on;
  const toggle = useCallback(() => {
    const next = !latest.current;
    latest.current = next;
    setOn(next);
    // The button on screen is what counts; a failed write is not reported.
    settings.saveConnectedOnly(next).catch(() => undefined);
  }, [settings]);
  return { on, load: setOn, toggle };
}
