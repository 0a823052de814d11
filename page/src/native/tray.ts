// The tray's quick menu on the native side: a summary of the account, or the
// plain "Show" / "Quit" menu.

import type { TrayAccount } from "../model/trayAccounts";
import type { TraySummary } from "../model/traySummary";
import { call } from "./commands";

/**
 * Hands one summary (null: the plain menu) and the accounts to list to the
 * native side; resolves once it took them.
 */
export type SendTray = (summary: TraySummary | null, accounts: readonly TrayAccount[]) => Promise<unknown>;

export const sendTray: SendTray = (summary, accounts) =>
  summary
    ? call("update_tray", {
        connected: String(summary.connected),
        total: String(summary.total),
        favorites: JSON.stringify(summary.favorites),
        accounts: JSON.stringify(accounts),
      })
    : call("clear_tray", {});
