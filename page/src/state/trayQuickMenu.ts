// The tray's quick menu follows the account: the page tells the native side
// the connected count and the favourites after every applied answer, star
// and sign-out. Before the first answer of a sign-in the tray keeps its
// plain "Show" / "Quit".

import { useEffect, useMemo, useRef } from "preact/hooks";
import type { Credentials, Peer } from "../model/types";
import { call } from "./commands";

/** The tray lists at most this many favourites, in star order. */
export const TRAY_FAVORITES_MAX = 10;
/** Longer names are cut, with "…": a menu line is no place for a paragraph. */
export const TRAY_NAME_MAX = 80;

export interface TrayFavorite {
  name: string;
  /** What the row's copy button copies; empty when the peer has none. */
  ip: string;
  connected: boolean;
}

export interface TraySummary {
  connected: number;
  total: number;
  favorites: TrayFavorite[];
}

// A line break or another control character would split the menu line; the
// native side refuses them.
const CONTROL = /[\u0000-\u001f\u007f]/g;

function menuText(text: string): string {
  const clean = text.replace(CONTROL, " ");
  const chars = Array.from(clean);
  return chars.length > TRAY_NAME_MAX ? chars.slice(0, TRAY_NAME_MAX - 1).join("") + "…" : clean;
}

/** The count over all peers, and the starred peers of the account in star order, at most `TRAY_FAVORITES_MAX`. */
export function traySummary(peers: readonly Peer[], favoriteIds: readonly string[]): TraySummary {
  const byId = new Map(peers.map((peer) => [peer.id, peer]));
  const favorites: TrayFavorite[] = [];
  for (const id of new Set(favoriteIds)) {
    const peer = byId.get(id);
    if (!peer) continue;
    favorites.push({ name: menuText(peer.name), ip: menuText(peer.ip ?? ""), connected: peer.connected });
    if (favorites.length === TRAY_FAVORITES_MAX) break;
  }
  return { connected: peers.filter((peer) => peer.connected).length, total: peers.length, favorites };
}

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

/**
 * Sends summaries one at a time, each once the one before was taken, so the
 * tray never ends on an older one; of those that wait, only the latest is
 * sent. The tray starts with the plain menu, so a plain menu before any
 * summary is not sent. A failure is not reported: the tray is a convenience.
 */
export function createTraySync(send: SendTray = sendTray) {
  let shown = false;
  let busy = false;
  let waiting: { summary: TraySummary | null } | null = null;
  const next = () => {
    if (busy || !waiting) return;
    const { summary } = waiting;
    waiting = null;
    busy = true;
    send(summary)
      .catch(() => undefined)
      .finally(() => {
        busy = false;
        next();
      });
  };
  return {
    show(summary: TraySummary | null) {
      if (!summary && !shown) return;
      shown = true;
      waiting = { summary };
      next();
    },
  };
}

/**
 * Keeps the tray in step with the page: a summary while `credentials` are
 * active and an answer arrived for them (`answeredAt` moved since they were
 * taken), the plain menu otherwise. Sends only what changed.
 */
export function useTrayQuickMenu(
  credentials: Credentials | null,
  answeredAt: Date | null,
  peers: readonly Peer[],
  favoriteIds: readonly string[],
) {
  const sync = useMemo(() => createTraySync(), []);
  const signIn = useRef<{ credentials: Credentials | null; answeredAt: Date | null }>({
    credentials: null,
    answeredAt: null,
  });
  if (signIn.current.credentials !== credentials) signIn.current = { credentials, answeredAt };
  const answered = credentials !== null && answeredAt !== signIn.current.answeredAt;
  const text = useMemo(
    () => JSON.stringify(answered ? traySummary(peers, favoriteIds) : null),
    [answered, peers, favoriteIds],
  );
  useEffect(() => sync.show(JSON.parse(text) as TraySummary | null), [text]);
}
