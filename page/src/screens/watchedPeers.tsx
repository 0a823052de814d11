// The watched peers: their ids in the settings, and one desktop notification
// for each applied answer that changed any of them.

import type { ComponentChildren } from "preact";
import { useCallback, useMemo, useRef, useState } from "preact/hooks";
import type { Credentials, Peer } from "../model/types";
import { watchedChanges, watchNotification } from "../model/watch";
import { showNotification } from "../native/commands";
import type { Settings } from "../native/settings";
import { ToggleWatchContext, WatchedIdsContext } from "../peerList/watchContext";
import { toggledId } from "./appState";

/**
 * `load` takes the ids read at start, `toggle` watches a peer or stops and
 * saves the whole list (one function for the life of the page, reading the
 * ids through a ref, as the favourites do). `noteApplied` takes each applied
 * answer and notifies what changed for the watched peers since the answer
 * before it; the first answer for new credentials (a start, a sign-in) has
 * nothing to compare with.
 */
export function useWatchedPeers(settings: Settings, notify = showNotification) {
  const [ids, setIds] = useState<string[]>([]);
  const latest = useRef(ids);
  latest.current = ids;
  const toggle = useCallback(
    (peerId: string) => {
      const next = toggledId(latest.current, peerId);
      latest.current = next;
      setIds(next);
      // What the screen shows is what counts; a failed write is not reported.
      settings.saveWatched(next).catch(() => undefined);
    },
    [settings],
  );
  const set = useMemo(() => new Set(ids), [ids]);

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
  return { ids, set, load: setIds, toggle, noteApplied };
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
