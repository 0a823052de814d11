// The peers each shown account saw join in the last 24 hours, which "is:new"
// reads. They are read from the history only while the search holds an
// "is:new" term, and again after each answer recorded while it does.

import { useEffect, useState } from "preact/hooks";
import { type Account, accountKey } from "../model/accounts";
import type { Clock } from "../model/clock";
import type { FetchEvents } from "../model/activityPager";
import { NEW_PEER_WINDOW_MS, readJoinedSince } from "../model/newPeers";
import { parseSearch } from "../model/searchFilters";

export type IsNew = (peerId: string) => boolean;

/** Whether the search text holds an "is:new" term, negated or not. */
export function asksForNewPeers(searchText: string): boolean {
  return parseSearch(searchText).filters.some(({ filter }) => filter.key === "is" && filter.value === "new");
}

interface Held {
  account: Account;
  /** One function per set read; undefined until the first is read. */
  isNew: IsNew | undefined;
  reading: boolean;
  /** An answer was recorded while reading: read once more. */
  again: boolean;
}

/**
 * Keeps a set of new peers for each account it is told to, each read anew
 * on `recorded`. A set read for an account no longer wanted is dropped.
 * A failed read keeps the set read before it.
 */
export function createNewPeers(fetch: FetchEvents, clock: Clock, changed: () => void) {
  const held = new Map<string, Held>();

  const read = (entry: Held) => {
    entry.reading = true;
    entry.again = false;
    readJoinedSince(fetch, accountKey(entry.account), clock.now() - NEW_PEER_WINDOW_MS).then(
      (ids) => {
        if (held.get(entry.account.id) !== entry) return;
        entry.isNew = (peerId) => ids.has(peerId);
        finish(entry);
        changed();
      },
      () => {
        if (held.get(entry.account.id) === entry) finish(entry);
      },
    );
  };
  const finish = (entry: Held) => {
    entry.reading = false;
    if (entry.again) read(entry);
  };

  return {
    /** The accounts to keep sets for: none while the search holds no "is:new". */
    want(accounts: readonly Account[]) {
      for (const [id, entry] of held) {
        if (!accounts.includes(entry.account)) held.delete(id);
      }
      for (const account of accounts) {
        if (held.has(account.id)) continue;
        const entry: Held = { account, isNew: undefined, reading: false, again: false };
        held.set(account.id, entry);
        read(entry);
      }
    },
    /** An answer of the account was recorded in its history. */
    recorded(account: Account) {
      const entry = held.get(account.id);
      if (!entry || entry.account !== account) return;
      if (entry.reading) entry.again = true;
      else read(entry);
    },
    /** The account's lookup; undefined while none is read. */
    isNewOf(accountId: string): IsNew | undefined {
      return held.get(accountId)?.isNew;
    },
  };
}

export type NewPeers = ReturnType<typeof createNewPeers>;

/** The new peers of `accounts` while `on`; a set read draws the page again. */
export function useNewPeers(fetch: FetchEvents, clock: Clock, on: boolean, accounts: readonly Account[]): NewPeers {
  const [, redraw] = useState(0);
  const [newPeers] = useState(() => createNewPeers(fetch, clock, () => redraw((n) => n + 1)));
  const wanted = on ? accounts : NO_ACCOUNTS;
  useEffect(() => newPeers.want(wanted), [wanted]);
  return newPeers;
}

const NO_ACCOUNTS: readonly Account[] = [];
