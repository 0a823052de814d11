// What the tray's quick menu shows of the account: the connected count and
// the favourites, cut to fit menu lines.

import { connectedCount } from "./connectedCount";
import { oneLine } from "./displayName";
import type { Peer } from "./types";

/** The tray lists at most this many favourites, in star order. */
export const TRAY_FAVORITES_MAX = 10;
export interface TrayFavorite {
  name: string;
  /** What the row's copy button copies; empty when the peer has none. */
  ip: string;
  connected: boolean;
}

export interface TrayCounts {
  connected: number;
  total: number;
}

export interface TraySummary extends TrayCounts {
  favorites: TrayFavorite[];
  /** While the counts are old enough to say so: the time they are from, as `timeOfDay` writes it; empty otherwise. */
  asOf: string;
}

export interface TraySummaryOptions {
  /** What the tray counts instead of `peers`: all accounts while their view shows. */
  counts?: TrayCounts | null;
  asOf?: string;
}

// Names and addresses are outside text: `oneLine` keeps each on its line
// and unable to reorder it (a name ending in U+202E would show its address
// reversed); the native side refuses what would, and isolates each label.

/**
 * The count over all peers (or `counts`), the starred peers of the account
 * in star order, at most `TRAY_FAVORITES_MAX`, and how old the counts are.
 */
export function traySummary(
  peers: readonly Peer[],
  favoriteIds: readonly string[],
  { counts = null, asOf = "" }: TraySummaryOptions = {},
): TraySummary {
  // Only the starred records are kept, the last of an id.
  const starred = new Set(favoriteIds);
  const byId = new Map<string, Peer>();
  for (const peer of peers) if (starred.has(peer.id)) byId.set(peer.id, peer);
  const favorites: TrayFavorite[] = [];
  for (const id of starred) {
    const peer = byId.get(id);
    if (!peer) continue;
    favorites.push({ name: oneLine(peer.name), ip: oneLine(peer.ip ?? ""), connected: peer.connected });
    if (favorites.length === TRAY_FAVORITES_MAX) break;
  }
  const { connected, total } = counts ?? { connected: connectedCount(peers), total: peers.length };
  return { connected, total, favorites, asOf };
}

/** Whether two summaries (null: the plain menu) show the same menu. */
export function sameTraySummary(a: TraySummary | null, b: TraySummary | null): boolean {
  if (a === b) return true;
  if (!a || !b) return false;
  if (a.connected !== b.connected || a.total !== b.total || a.asOf !== b.asOf) return false;
  if (a.favorites.length !== b.favorites.length) return false;
  return a.favorites.every((favorite, i) => {
    const other = b.favorites[i];
    return favorite.name === other.name && favorite.ip === other.ip && favorite.connected === other.connected;
  });
}
