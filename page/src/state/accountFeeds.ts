// Each account's peer list as its refreshes bring it: one feed per account,
// refreshed at once and then on a fixed period while the account is shown or
// holds watched peers.

import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { Account } from "../model/accounts";
import { type Clock, realClock, type Stop } from "../model/clock";
import { serverDisplayName } from "../model/serverName";
import { peersOfAnswerSteps, reuseUnchangedPeers } from "../model/unchangedRecords";
import type { Steps } from "../model/steps";
import type { Peer } from "../model/types";
import { refreshProblemOf } from "../model/refreshHealth";
import { errorText, failureKindOf, invokeForText } from "../native/bridge";
import { getServerName } from "../native/commands";
import { type AccountView, createRefreshSequence, NO_ACCOUNT } from "./appState";
import type { useKeptList } from "./keptList";
import { runInSlices } from "./slices";

export const REFRESH_INTERVAL_MS = 30000;

/** The banner of an account that has no token on this computer. */
export const NO_TOKEN_TEXT = "This account has no token on this computer. Sign in again to use it.";

type KeptListHook = ReturnType<typeof useKeptList>;
type Change = Partial<AccountView> | ((current: AccountView) => Partial<AccountView>);

export interface AccountFeedsOptions {
  keptList: KeptListHook;
  /** Whether the account (that very sign-in) is still signed in. */
  isLive(account: Account): boolean;
  /** An answer was applied to the account's feed; `at` is when, on the clock. */
  onApplied(account: Account, peers: readonly Peer[], serverName: string, at: number): void;
  /** What to make ready for the account's new list before it is shown, run in slices. */
  prepare?(account: Account, peers: readonly Peer[]): Steps<void>;
  /** What dates the answers and runs the timers; the real clock by default. */
  clock?: Clock;
}

/**
 * The feeds by account id, with `refresh` for one account and `run` to keep
 * the timers of the accounts that should refresh. Answers for an account no
 * longer signed in are dropped, and so are those of a refresh older than the
 * last one applied for the same account.
 */
export function useAccountFeeds(options: AccountFeedsOptions) {
  // The clock is the same for the life of the page.
  const [clock] = useState(() => options.clock ?? realClock);
  const latest = useRef(options);
  latest.current = options;
  const [feeds, setFeeds] = useState<ReadonlyMap<string, AccountView>>(new Map());
  // The feeds as last set, for work between two renders.
  const feedsNow = useRef(feeds);
  feedsNow.current = feeds;

  const update = useCallback((id: string, change: Change) => {
    setFeeds((current) => {
      const last = current.get(id);
      if (!last) return current;
      const fields = typeof change === "function" ? change(last) : change;
      const keys = Object.keys(fields) as (keyof AccountView)[];
      if (!keys.some((key) => !Object.is(fields[key], last[key]))) return current;
      return new Map(current).set(id, { ...last, ...fields });
    });
  }, []);

  const sequences = useMemo(() => new WeakMap<Account, ReturnType<typeof createRefreshSequence>>(), []);

  const refresh = useCallback(async (account: Account) => {
    const { isLive, keptList } = latest.current;
    const live = () => isLive(account);
    // Without a token nothing is asked of the server; the feed keeps the banner it was opened with.
    const { apiUrl, token } = account;
    if (!live() || token === null) return;
    const credentials = { apiUrl, token };
    let sequence = sequences.get(account);
    if (!sequence) sequences.set(account, (sequence = createRefreshSequence()));
    const turn = sequence.start();
    const applies = () => live() && sequence.apply(turn);
    update(account.id, { refreshing: true, refreshError: null });
    const displayName = getServerName(credentials).catch(() => serverDisplayName(apiUrl));
    try {
      // The answer's own text: read here, and handed back as it is to keep the list.
      const [text, name] = await Promise.all([invokeForText("fetch_peers", credentials), displayName]);
      // The work on the answer yields to input between slices; then the
      // screen, the tray, the watch check and the kept list take the list in one step.
      const base = feedsNow.current.get(account.id)?.peers ?? [];
      const peers = applies() ? await runInSlices(peersOfAnswerSteps(base, text)) : [];
      const { prepare } = latest.current;
      if (applies() && prepare) await runInSlices(prepare(account, peers));
      if (applies()) {
        const lastRefreshedAt = new Date(clock.now());
        // The banner of an older refresh that failed in the meantime no longer holds.
        update(account.id, (last) => ({
          peers: last.peers === base ? peers : reuseUnchangedPeers(last.peers, peers),
          serverName: name,
          answeredName: name,
          lastRefreshedAt,
          refreshError: null,
          keptFrom: null,
          failingSince: null,
          problem: null,
          failedInRow: 0,
        }));
        latest.current.onApplied(account, peers, name, lastRefreshedAt.getTime());
        keptList.applied(account, text, lastRefreshedAt.getTime());
      }
    } catch (failure) {
      if (applies()) {
        const at = new Date(clock.now());
        update(account.id, (last) => ({
          refreshError: errorText(failure),
          failingSince: last.failingSince ?? at,
          problem: refreshProblemOf(failureKindOf(failure)),
          failedInRow: last.failedInRow + 1,
        }));
        keptList.failed(account);
        // Read beside the refresh's own ending, which does not wait for it.
        void keptList.instead(account, live).then((kept) => {
          if (kept) update(account.id, { peers: kept.peers, keptFrom: kept.savedAt });
        });
      }
    }
    if (live()) update(account.id, { refreshing: false });
  }, []);

  // The accounts on a timer, each with the record it was started for.
  const timers = useMemo(() => new Map<string, { account: Account; stop: Stop }>(), []);
  const stop = (id: string) => {
    timers.get(id)?.stop();
    timers.delete(id);
  };
  useEffect(() => () => timers.forEach((_, id) => stop(id)), []);

  return {
    feeds,
    refresh,
    /**
     * Gives the account a feed to start from, unless it has one. One without
     * a token starts as if the server had rejected it: the banner says why,
     * and "Sign in again" is offered.
     */
    open(account: Account, start: Partial<AccountView> = {}) {
      const first: AccountView =
        account.token === null
          ? { ...NO_ACCOUNT, ...start, refreshError: NO_TOKEN_TEXT, problem: "rejected" }
          : { ...NO_ACCOUNT, ...start };
      setFeeds((current) => (current.has(account.id) ? current : new Map(current).set(account.id, first)));
    },
    /**
     * Keeps exactly `accounts` on the timer: each refreshes at once when it
     * joins and then every REFRESH_INTERVAL_MS, a fixed period that neither a
     * slow refresh nor the refresh button shifts. `restart`, if on the timer
     * already, refreshes at once and starts its period anew.
     */
    run(accounts: readonly Account[], restart: Account | null) {
      for (const [id, running] of [...timers]) if (!accounts.includes(running.account)) stop(id);
      for (const account of accounts) {
        if (timers.has(account.id) && account !== restart) continue;
        stop(account.id);
        void refresh(account);
        timers.set(account.id, { account, stop: clock.every(REFRESH_INTERVAL_MS, () => void refresh(account)) });
      }
    },
    /**
     * Refreshes each account on the timer at once; their periods go on as
     * they were. For a computer waking from sleep, when nothing falls due by
     * itself: the clock the timers count on stood still meanwhile.
     */
    refreshAll() {
      for (const { account } of timers.values()) void refresh(account);
    },
    /** Shows the kept list of an account switched to, while this run has no list of its own for it. */
    showKept(account: Account, stillWanted: () => boolean) {
      void latest.current.keptList.instead(account, stillWanted).then((kept) => {
        if (kept) update(account.id, { peers: kept.peers, keptFrom: kept.savedAt });
      });
    },
    /** Signed out: the account's timer stops and its feed goes; a refresh still running no longer counts. */
    close(account: Account) {
      stop(account.id);
      setFeeds((current) => {
        if (!current.has(account.id)) return current;
        const next = new Map(current);
        next.delete(account.id);
        return next;
      });
    },
  };
}

export type AccountFeeds = ReturnType<typeof useAccountFeeds>;
