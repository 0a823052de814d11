// The tray's quick menu follows the account: the page tells the native side
// the connected count and the favourites after every applied answer, star
// and sign-out. Before the first answer of a sign-in the tray keeps its
// plain "Show" / "Quit".

import { useEffect, useMemo, useRef } from "preact/hooks";
import { sameTraySummary, traySummary, type TraySummary } from "../model/traySummary";
import type { Credentials, Peer } from "../model/types";
import { sendTray, type SendTray } from "../native/tray";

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
  const summary = useMemo(() => (answered ? traySummary(peers, favoriteIds) : null), [answered, peers, favoriteIds]);
  // What was last handed to the sync; the tray starts with the plain menu.
  const shown = useRef<TraySummary | null>(null);
  useEffect(() => {
    if (sameTraySummary(shown.current, summary)) return;
    shown.current = summary;
    sync.show(summary);
  }, [summary]);
}
