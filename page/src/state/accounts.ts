// The accounts the page is signed in to, the active one, the names the user
// gave them and the choice of the "All accounts" view.

import { useCallback, useMemo, useRef, useState } from "preact/hooks";
import type { Account } from "../model/accounts";

export interface AccountsState {
  /** In menu order. */
  accounts: Account[];
  /** The account shown, and the one the tray follows; null when signed out. */
  activeId: string | null;
  /** The names the user gave, by account id; absent or null: the server's name. */
  names: ReadonlyMap<string, string | null>;
  /** Whether the "All accounts" view is shown (only with two or more accounts). */
  allView: boolean;
}

const SIGNED_OUT: AccountsState = { accounts: [], activeId: null, names: new Map(), allView: false };

/** The account that becomes active when `id` leaves: the one after it, else the one before it. */
export function nextActiveAfter(accounts: readonly Account[], id: string): Account | null {
  const at = accounts.findIndex((account) => account.id === id);
  if (at < 0) return accounts[0] ?? null;
  return accounts[at + 1] ?? accounts[at - 1] ?? null;
}

/**
 * The accounts, changed only through the functions given back. `isLive`
 * reads a ref that changes in the same moment as the state, so an answer
 * arriving before the next render is already judged against the new list.
 */
export function useAccounts() {
  const [state, setState] = useState<AccountsState>(SIGNED_OUT);
  const latest = useRef(state);
  const change = useCallback((update: (current: AccountsState) => AccountsState) => {
    const next = update(latest.current);
    latest.current = next;
    setState(next);
  }, []);

  const actions = useMemo(
    () => ({
      /** Whether the account (that very sign-in) is still signed in. */
      isLive: (account: Account) => latest.current.accounts.includes(account),
      isActive: (account: Account) => latest.current.activeId === account.id && actions.isLive(account),
      /** The state as the latest change left it. */
      current: () => latest.current,
      load(accounts: Account[], activeId: string | null, names: ReadonlyMap<string, string | null>, allView: boolean) {
        change(() => ({ accounts, activeId, names, allView: allView && accounts.length > 1 }));
      },
      /** A new sign-in: the account is added and becomes the active one. */
      add(account: Account) {
        change((current) => ({
          ...current,
          accounts: [...current.accounts, account],
          activeId: account.id,
          allView: false,
        }));
      },
      /** Shows the account, leaving the "All accounts" view. */
      activate(id: string) {
        change((current) =>
          current.accounts.some((account) => account.id === id)
            ? { ...current, activeId: id, allView: false }
            : current,
        );
      },
      /**
       * The account signed in again with a new token: `next` takes the place
       * of `previous`, with its id, name and place in the menu. `previous` is
       * no longer live, so what its refreshes bring is dropped.
       */
      replace(previous: Account, next: Account) {
        change((current) =>
          current.accounts.includes(previous)
            ? { ...current, accounts: current.accounts.map((account) => (account === previous ? next : account)) }
            : current,
        );
      },
      /** Signs the account out: the next one becomes active, or none. */
      remove(id: string) {
        change((current) => {
          const accounts = current.accounts.filter((account) => account.id !== id);
          const activeId =
            current.activeId === id ? (nextActiveAfter(current.accounts, id)?.id ?? null) : current.activeId;
          const names = new Map(current.names);
          names.delete(id);
          return { accounts, activeId, names, allView: current.allView && accounts.length > 1 };
        });
      },
      rename(id: string, name: string | null) {
        change((current) => ({ ...current, names: new Map(current.names).set(id, name) }));
      },
      showAll(on: boolean) {
        change((current) => ({ ...current, allView: on && current.accounts.length > 1 }));
      },
    }),
    [],
  );
  const active = state.accounts.find((account) => account.id === state.activeId) ?? null;
  return { ...state, active, ...actions };
}
