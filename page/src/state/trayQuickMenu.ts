// The tray's quick menu follows the active account: the page tells the native
// side the connected count, the favourites and the accounts after every
// applied answer, star, switch and sign-out. Before the first answer for the
// active account the tray keeps its plain "Show" / "Quit".

import { useEffect, useMemo, useRef } from "preact/hooks";
import { sameTrayAccounts, type TrayAccount } from "../model/trayAccounts";
import { sameTraySummary, traySummary, type TraySummary } from "../model/traySummary";
import type { Peer } from "../model/types";
import { sendTray, type SendTray } from "../native/tray";

interface TrayMenu {
  summary: TraySummary | null;
  accounts: readonly TrayAccount[];
}

/**
 * Sends menus one at a time, each once the one before was taken, so the
 * tray never ends on an older one; of those that wait, only the latest is
 * sent. The tray starts with the plain menu, so a plain menu before any
 * summary is not sent. A failure is not reported: the tray is a convenience.
 */
export function createTraySync(send: SendTray = sendTray) {
  let shown = false;
  let busy = false;
  let waiting: TrayMenu | null = null;
  const next = () => {
    if (busy || !waiting) return;
    const { summary, accounts } = waiting;
    waiting = null;
    busy = true;
    send(summary, accounts)
      .catch(() => undefined)
      .finally(() => {
        busy = false;
        next();
      });
  };
  return {
    show(summary: TraySummary | null, accounts: readonly TrayAccount[] = []) {
      if (!summary && !shown) return;
      shown = true;
      waiting = { summary, accounts };
      next();
    },
  };
}

function sameMenu(a: TrayMenu, b: TrayMenu): boolean {
  // The plain menu lists no accounts.
  if (!a.summary || !b.summary) return sameTraySummary(a.summary, b.summary);
  return sameTraySummary(a.summary, b.summary) && sameTrayAccounts(a.accounts, b.accounts);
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
  // What was last handed to the sync; the tray starts with the plain menu.
  const shown = useRef<TrayMenu>({ summary: null, accounts: [] });
  useEffect(() => {
    const menu = { summary, accounts };
    if (sameMenu(shown.current, menu)) return;
    shown.current = menu;
    sync.show(summary, accounts);
  }, [summary, accounts]);
}
