// The watched peers: their ids in the settings, kept per account, and one
// desktop notification for each applied answer that changed any of them.

import type { ComponentChildren } from "preact";
import { useCallback, useRef } from "preact/hooks";
import type { Account } from "../model/accounts";
import type { Peer } from "../model/types";
import {
  accountSummary,
  type HeldDisconnects,
  heldWatchChanges,
  NO_HELD_DISCONNECTS,
  type NotifyAfter,
  watchedChanges,
  watchNotification,
} from "../model/watch";
import { showNotification } from "../native/commands";
import type { Settings } from "../native/settings";
import { ToggleWatchContext, WatchedIdsContext } from "./watchContext";
import { useIdsByAccount } from "./appState";

/** When an answer arrived on the page's clock, and the account's "Notify after". */
export interface AnswerTime {
  at: number;
  notifyAfter: NotifyAfter;
}

const AT_ONCE: AnswerTime = { at: 0, notifyAfter: 0 };

/**
 * The watched ids of each account, kept as the favourites are (see
 * `useIdsByAccount`). `noteApplied` takes each applied answer and notifies
 * what changed for the account's watched peers since the answer before it;
 * the first answer of a sign-in (or a start) has nothing to compare with.
 * `accountName`, when given, ends the summary: "web-1 disconnected · Work".
 * A disconnect waits for the account's "Notify after" (see `heldWatchChanges`),
 * counted in the times the answers arrived.
 */
export function useWatchedPeers(settings: Settings, notify = showNotification) {
  const watched = useIdsByAccount((accountId, ids) => settings.saveWatched(accountId, ids));
  const { latestOf } = watched;

  const previous = useRef(new WeakMap<Account, readonly Peer[]>());
  const held = useRef(new WeakMap<Account, HeldDisconnects>());
  const noteApplied = useCallback(
    (account: Account, peers: readonly Peer[], accountName: string | null, when: AnswerTime = AT_ONCE) => {
      const last = previous.current.get(account);
      previous.current.set(account, peers);
      if (!last) return;
      const ids = new Set(latestOf(account.id));
      const changes = watchedChanges(last, peers, ids);
      const step = heldWatchChanges(
        held.current.get(account) ?? NO_HELD_DISCONNECTS,
        changes,
        when.at,
        when.notifyAfter,
        ids,
      );
      held.current.set(account, step.held);
      const notification = watchNotification(step.tell);
      if (notification) notify(accountSummary(notification.summary, accountName), notification.body);
    },
    [notify],
  );
  return { ...watched, noteApplied };
}

export type WatchedPeers = ReturnType<typeof useWatchedPeers>;

export interface WatchProviderProps {
  /** The ids of the watched peers of what the list shows. */
  watchedIds: ReadonlySet<string>;
  /** Watches a peer of the list, or stops watching it; one function for the life of the page. */
  toggle(peerId: string): void;
  children: ComponentChildren;
}

/** Hands the watched peers to the list below it. */
export function WatchProvider({ watchedIds, toggle, children }: WatchProviderProps) {
  return (
    <ToggleWatchContext.Provider value={toggle}>
      <WatchedIdsContext.Provider value={watchedIds}>{children}</WatchedIdsContext.Provider>
    </ToggleWatchContext.Provider>
  );
}
