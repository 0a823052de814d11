// The list kept from an earlier run: saved after each applied answer, shown
// when a refresh fails, or an account is switched to, before this run has had
// a list of the account's own.

import { useMemo } from "preact/hooks";
import type { Account } from "../model/accounts";
import { createKeptListStore, type KeptList, keptListPlace, type KeptListStore } from "../native/keptList";

/**
 * Over `given`, or over a store of its own through the real bridge;
 * `onKept` hears of each answer that reached the account's kept list and history.
 */
export function useKeptList(given?: KeptListStore, onKept: (account: Account) => void = () => {}) {
  return useMemo(() => {
    const store = given ?? createKeptListStore();
    // The accounts (one record per sign-in) whose list from the server is on
    // screen, and those whose kept list was already looked for: it is looked for once.
    const live = new WeakSet<Account>();
    const looked = new WeakSet<Account>();
    return {
      /** An answer of the server was applied at `at`: its JSON text is the list to keep and record. */
      applied(account: Account, text: string, at: number) {
        live.add(account);
        void store.save(keptListPlace(account), text, at).then((landed) => landed && onKept(account));
      },
      /** A refresh failed: a save of the account's list that failed before is tried again. */
      failed(account: Account) {
        store.retry(keptListPlace(account));
      },
      /**
       * The kept list to show for the account, or null when this run already
       * has a list for it, none is kept, it was looked for before, or an
       * answer came in while it was read.
       */
      async instead(account: Account, stillWanted: () => boolean): Promise<KeptList | null> {
        if (live.has(account) || looked.has(account)) return null;
        looked.add(account);
        const kept = await store.load(keptListPlace(account));
        return kept && stillWanted() && !live.has(account) ? kept : null;
      },
      /** The user signed out of the account: its kept list and history go with it. */
      signedOut(account: Account) {
        store.forget(keptListPlace(account));
      },
    };
  }, []);
}
