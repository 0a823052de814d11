// The tray's quick menu follows the active account: the page tells the native
// side the connected count, the favourites and the accounts after every
// applied answer, star, switch and sign-out. Before the first answer for the
// active account the tray keeps its plain "Show" / "Quit".

import { useEffect, useMemo } from "preact/hooks";
import { sameTrayAccounts, type TrayAccount } from "../model/trayAccounts";
import { sameTraySummary, traySummary, type TraySummary } from "../model/traySummary";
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

/**
 * Keeps the tray in step with the page: a summary of `peers` once an answer
 * arrived for the active account (`answered`), the plain menu otherwise.
 * Sends only what changed.
 */
export function useTrayQuickMenu(
  answered: boolean,
  peers: readonly Peer[],
  favoriteIds: readonly string[],
  accounts: readonly TrayAccount[],
) {
  const sync = useMemo(() => createTraySync(), []);
  const summary = useMemo(() => (answered ? traySummary(peers, favoriteIds) : null), [answered, peers, favoriteIds]);
  useEffect(() => sync.show(summary, accounts), [summary, accounts]);
}
