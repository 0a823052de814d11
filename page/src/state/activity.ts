// What the history's two views need of the accounts: where each peer of the
// list shown keeps its history, and the accounts Activity spans with the
// names their events carry.

import { type Account, accountKey } from "../model/accounts";
import type { ActivitySource } from "../model/activityPager";
import { unscopedId } from "../model/allAccounts";
import { olderAgentCount } from "../model/outdatedAgents";
import type { Peer } from "../model/types";
import type { HistoryQueries } from "../native/historyQueries";
import type { HistorySource } from "./historyContext";

export interface ShownAccounts {
  /** In menu order. */
  accounts: readonly Account[];
  /** Their shown names, in the same order. */
  names: readonly string[];
  activeId: string | null;
  allView: boolean;
}

/**
 * The history behind the list shown: the active account's for its own ids,
 * and in "All accounts" the account that a scoped id names.
 */
export function historySourceOf(shown: ShownAccounts, queries: HistoryQueries): HistorySource {
  const byId = new Map(shown.accounts.map((account) => [account.id, account]));
  return {
    queries,
    placeOf(peerId) {
      if (shown.allView) {
        const scoped = unscopedId(peerId);
        const account = scoped && byId.get(scoped.accountId);
        return account ? { place: accountKey(account), id: scoped.id } : null;
      }
      const active = shown.activeId === null ? undefined : byId.get(shown.activeId);
      return active ? { place: accountKey(active), id: peerId } : null;
    },
  };
}

/** The accounts Activity spans: the active one, or in "All accounts" each, its events carrying its name. */
export function activitySourcesOf(shown: ShownAccounts): ActivitySource[] {
  if (shown.allView) {
    return shown.accounts.map((account, i) => ({ place: accountKey(account), account: shown.names[i] ?? null }));
  }
  const active = shown.accounts.find((account) => account.id === shown.activeId);
  return active ? [{ place: accountKey(active), account: null }] : [];
}

/** How many peers of the lists (one per account) run an older agent than their own account's newest. */
export function olderAgentsIn(lists: Iterable<readonly Peer[]>): number {
  let count = 0;
  for (const peers of lists) count += olderAgentCount(peers);
  return count;
}
