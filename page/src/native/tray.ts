// The tray's quick menu on the native side: a summary of the account, or the
// plain "Show" / "Quit" menu; and how the account fares, which the tray shows
// in its title and attention state.

import type { TrayHealth } from "../model/refreshHealth";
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
        asOf: summary.asOf,
      })
    : call("clear_tray", {});

/** Hands the account's health to the native side, which builds the title from it; resolves once it took it. */
export type SendTrayHealth = (health: TrayHealth) => Promise<unknown>;

export const sendTrayHealth: SendTrayHealth = ({ health, since }) => call("update_tray_health", { health, since });
