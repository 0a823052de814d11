// What the tray's quick menu shows of the account: the connected count and
// the favourites, cut to fit menu lines.

import type { Peer } from "./types";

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

// What would break a menu line or reorder it: the C0 and C1 controls and DEL
// (a line break, U+0085), the line and paragraph separators, and the direction
// embeddings, overrides and isolates (a name ending in U+202E would show its
// address reversed). The native side refuses them, and isolates each name.
const NOT_IN_LABEL = /[\u0000-\u001f\u007f-\u009f\u2028\u2029\u202a-\u202e\u2066-\u2069]/g;

/** Outside text (a peer's name or address) for a tray label: what would break or reorder the line as a space, cut to `TRAY_NAME_MAX` characters. */
export function menuLabel(text: string): string {
  const clean = text.replace(NOT_IN_LABEL, " ");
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
    favorites.push({ name: menuLabel(peer.name), ip: menuLabel(peer.ip ?? ""), connected: peer.connected });
    if (favorites.length === TRAY_FAVORITES_MAX) break;
  }
  return { connected: peers.filter((peer) => peer.connected).length, total: peers.length, favorites };
}

/** Whether two summaries (null: the plain menu) show the same menu. */
export function sameTraySummary(a: TraySummary | null, b: TraySummary | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  if (a.connected !== b.connected || a.total !== b.total || a.favorites.length !== b.favorites.length) return false;
  return a.favorites.every((favorite, i) => {
    const other = b.favorites[i];
    return favorite.name === other.name && favorite.ip === other.ip && favorite.connected === other.connected;
  });
}
