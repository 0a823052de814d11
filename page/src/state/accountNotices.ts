// What each account asks to be notified of besides its watched peers' changes
// at once: peers joining or leaving, and a delay before a watched peer's
// disconnect is told. Kept per account in the settings.

import { useCallback, useRef, useState } from "preact/hooks";
import { type Account, type AccountNotices, noticesIn } from "../model/accounts";
import { membershipChanges, membershipNotification } from "../model/joinLeave";
import type { Peer } from "../model/types";
import { accountSummary, type NotifyAfter } from "../model/watch";
import { showNotification } from "../native/commands";
import type { Settings } from "../native/settings";

const NONE: AccountNotices = {};

/** Each account's choices, as the settings hold them, and the notification of peers joining or leaving. */
export function useAccountNotices(settings: Settings, notify = showNotification) {
  const [choices, setChoices] = useState<ReadonlyMap<string, AccountNotices>>(new Map());
  const latest = useRef(choices);
  const change = useCallback((next: ReadonlyMap<string, AccountNotices>) => {
    latest.current = next;
    setChoices(next);
  }, []);
  const latestSettings = useRef(settings);
  latestSettings.current = settings;

  const previous = useRef(new WeakMap<Account, readonly Peer[]>());
  const of = useCallback(
    (accountId: string | null) => (accountId !== null && latest.current.get(accountId)) || NONE,
    [],
  );

  return {
    choices,
    load: useCallback((accountId: string, notices: AccountNotices) => {
      change(new Map(latest.current).set(accountId, noticesIn(notices)));
    }, []),
    drop: useCallback((accountId: string) => {
      const next = new Map(latest.current);
      next.delete(accountId);
      change(next);
    }, []),
    /** Changes the account's choices; what the menu shows is what counts, a failed write is not reported. */
    choose: useCallback((accountId: string, choice: AccountNotices) => {
      const next = noticesIn({ ...of(accountId), ...choice });
      change(new Map(latest.current).set(accountId, next));
      latestSettings.current.saveNotices(accountId, next).catch(() => undefined);
    }, []),
    /** "Notify after" of the account, as the latest change left it. */
    notifyAfterOf: useCallback((accountId: string): NotifyAfter => of(accountId).notifyAfter ?? 0, []),
    /**
     * Takes each applied answer: while the account asks for it, one
     * notification of the peers that joined or left since the answer before
     * it. The first answer of a sign-in (or a start) has nothing to compare with.
     */
    noteApplied: useCallback((account: Account, peers: readonly Peer[], accountName: string | null) => {
      const last = previous.current.get(account);
      previous.current.set(account, peers);
      if (!last || !of(account.id).notifyJoinLeave) return;
      const notification = membershipNotification(membershipChanges(last, peers));
      if (notification) notify(accountSummary(notification.summary, accountName), notification.body);
    }, []),
  };
}

export type AccountNoticesState = ReturnType<typeof useAccountNotices>;
