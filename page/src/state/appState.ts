// The page's state in groups of fields that change together, so that App
// reads as the flows between them.

import { useCallback, useRef, useState } from "preact/hooks";
import type { RefreshProblem } from "../model/refreshHealth";
import { GENERIC_SERVER_NAME } from "../model/serverName";
import type { Peer } from "../model/types";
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
  /** Since when the refreshes have failed, the first failure after a success; null while they succeed. */
  failingSince: Date | null;
  /** The server's name as the last successful refresh gave it; null before the first. */
  answeredName: string | null;
  /** What the last refresh's failure means, when it means more than its text; null after a success. */
  problem: RefreshProblem | null;
  /** The refreshes that failed since the last success. */
  failedInRow: number;
}

export const NO_ACCOUNT: AccountView = {
  peers: [],
  serverName: GENERIC_SERVER_NAME,
  refreshing: false,
  refreshError: null,
  lastRefreshedAt: null,
  keptFrom: null,
  failingSince: null,
  answeredName: null,
  problem: null,
  failedInRow: 0,
};

/** How the user left the list: the search text. It outlasts a sign-out and a switch of accounts. */
export interface ListView {
  searchText: string;
}

export const FRESH_LIST_VIEW: ListView = { searchText: "" };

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
 * A list of peer ids for each account, kept in the settings: `load` takes
 * those read at start or at a sign-in, `toggle` adds or removes one and saves
 * the account's whole list through `save`. `toggle` is one function for the
 * life of the page, so that the list need not be drawn again for a new one;
 * it reads the lists through a ref.
 */
export function useIdsByAccount(save: (accountId: string, ids: string[]) => Promise<void>) {
  const [lists, setLists] = useState<ReadonlyMap<string, string[]>>(new Map());
  const latest = useRef(lists);
  const latestSave = useRef(save);
  latestSave.current = save;
  const change = useCallback((next: ReadonlyMap<string, string[]>) => {
    latest.current = next;
    setLists(next);
  }, []);
  const load = useCallback(
    (accountId: string, ids: string[]) => change(new Map(latest.current).set(accountId, ids)),
    [change],
  );
  const drop = useCallback(
    (accountId: string) => {
      const next = new Map(latest.current);
      next.delete(accountId);
      change(next);
    },
    [change],
  );
  const toggle = useCallback(
    (accountId: string, peerId: string) => {
      const next = toggledId(latest.current.get(accountId) ?? [], peerId);
      change(new Map(latest.current).set(accountId, next));
      // What the screen shows is what counts; a failed write is not reported.
      latestSave.current(accountId, next).catch(() => undefined);
    },
    [change],
  );
  /** The ids of the account as the latest change left them, for callbacks kept from an earlier draw. */
  const latestOf = useCallback((accountId: string) => latest.current.get(accountId) ?? NO_IDS, []);
  return { lists, load, drop, toggle, latestOf };
}

export type IdsByAccount = ReturnType<typeof useIdsByAccount>;

const NO_IDS: string[] = [];

/** The account's ids in `lists`; the same empty list for every account without any. */
export function idsOf(lists: ReadonlyMap<string, string[]>, accountId: string | null): string[] {
  return (accountId !== null && lists.get(accountId)) || NO_IDS;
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
