// The tray's quick menu follows the active account: the page tells the native
// side the connected count, the favourites and the accounts after every
// applied answer, star, switch and sign-out. Before the first answer for the
// active account the tray keeps its plain "Show" / "Quit". While "All
// accounts" shows, the count is theirs, as in the top bar, and the
// favourites stay those of the account shown last.

import { useEffect, useMemo } from "preact/hooks";
import { sameTrayAccounts, type TrayAccount } from "../model/trayAccounts";
import { timeOfDay } from "../model/timeOfDay";
import { sameTraySummary, type TrayCounts, traySummary, type TraySummary } from "../model/traySummary";
import type { Peer } from "../model/types";
import { createLatestSender } from "../native/latestSender";
import { sendTray, type SendTray } from "../native/tray";

interface TrayMenu {
  summary: TraySummary | null;
  accounts: readonly TrayAccount[];
}

function sameMenu(a: TrayMenu, b: TrayMenu): boolean {
  // The plain menu lists no accounts.
  if (!a.summary || !b.summary) return sameTraySummary(a.summary, b.summary);
  return sameTraySummary(a.summary, b.summary) && sameTrayAccounts(a.accounts, b.accounts);
}

/**
 * Sends each menu that differs from the last one sent, the newest of those
 * waiting once the one before was taken. The tray starts with the plain
 * menu. A failure is not reported: the tray is a convenience.
 */
export function createTraySync(send: SendTray = sendTray) {
  const show = createLatestSender<TrayMenu>(({ summary, accounts }) => send(summary, accounts), {
    initial: { summary: null, accounts: [] },
    same: sameMenu,
  });
  return {
    show(summary: TraySummary | null, accounts: readonly TrayAccount[] = []) {
      show({ summary, accounts });
    },
  };
}

/** What the tray shows of the page. */
export interface TrayShown {
  /** Whether an answer arrived for the active account. */
  answered: boolean;
  /** The peers and favourites of the account shown last, which the tray lists. */
  peers: readonly Peer[];
  favoriteIds: readonly string[];
  /** The counts of all accounts while their view shows; null: those of `peers`. */
  counts: TrayCounts | null;
  /** When the list of the account shown is from, while it is old enough to say; null otherwise. */
  listFrom: Date | null;
  accounts: readonly TrayAccount[];
}

/**
 * Keeps the tray in step with the page: a summary once an answer arrived
 * for the active account, the plain menu otherwise. Sends only what changed.
 */
export function useTrayQuickMenu({ answered, peers, favoriteIds, counts, listFrom, accounts }: TrayShown) {
  const sync = useMemo(() => createTraySync(), []);
  const connected = counts?.connected;
  const total = counts?.total;
  const asOf = listFrom ? timeOfDay(listFrom) : "";
  const summary = useMemo(
    () =>
      answered
        ? traySummary(peers, favoriteIds, {
            counts: connected !== undefined && total !== undefined ? { connected, total } : null,
            asOf,
          })
        : null,
    [answered, peers, favoriteIds, connected, total, asOf],
  );
  useEffect(() => sync.show(summary, accounts), [summary, accounts]);
}
