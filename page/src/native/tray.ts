// The tray's quick menu on the native side: a summary of the account, or the
// plain "Show" / "Quit" menu.

import type { TraySummary } from "../model/traySummary";
import { call } from "./commands";

/** Hands one summary (null: the plain menu) to the native side; resolves once it took it. */
export type SendTray = (summary: TraySummary | null) => Promise<unknown>;

export const sendTray: SendTray = (summary) =>
  summary
    ? call("update_tray", {
        connected: String(summary.connected),
        total: String(summary.total),
        favorites: JSON.stringify(summary.favorites),
      })
    : call("clear_tray", {});
