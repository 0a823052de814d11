// The watched peers: their ids in the settings, and one desktop notification
// for each applied answer that changed any of them.

import type { ComponentChildren } from "preact";
import { useCallback, useRef } from "preact/hooks";
import type { Credentials, Peer } from "../model/types";
import { watchedChanges, watchNotification } from "../model/watch";
import { showNotification } from "../native/commands";
import type { Settings } from "../native/settings";
import { ToggleWatchContext, WatchedIdsContext } from "./watchContext";
import { useSavedIds } from "./appState";

/**
 * The watched ids, kept as the favourites are (see `useSavedIds`).
 * `noteApplied` takes each applied answer and notifies what changed for the
 * watched peers since the answer before it; the first answer for new
 * credentials (a start, a sign-in) has nothing to compare with.
 */
export function useWatchedPeers(settings: Settings, notify = showNotification) {
  const { latest, ...watched } = useSavedIds((ids) => settings.saveWatched(ids));

  const previous = useRef<{ credentials: Credentials; peers: readonly Peer[] } | null>(null);
  const noteApplied = useCallback(
    (credentials: Credentials, peers: readonly Peer[]) => {
      const last = previous.current;
      previous.current = { credentials, peers };
      if (last?.credentials !== credentials) return;
      const notification = watchNotification(watchedChanges(last.peers, peers, new Set(latest.current)));
      if (notification) notify(notification.summary, notification.body);
    },
    [notify],
  );
  return { ...watched, noteApplied };
}

export type WatchedPeers = ReturnType<typeof useWatchedPeers>;

/** Hands the watched peers to the list below it. */
export function WatchProvider({ watched, children }: { watched: WatchedPeers; children: ComponentChildren }) {
  return (
    <ToggleWatchContext.Provider value={watched.toggle}>
      <WatchedIdsContext.Provider value={watched.set}>{children}</WatchedIdsContext.Provider>
    </ToggleWatchContext.Provider>
  );
}
