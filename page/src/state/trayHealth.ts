// The tray follows how the active account fares: its title says when the
// token was rejected or the server is out of reach, and a rejected token
// turns the icon to its attention state. The page says only what and since
// when; the native side words the title.

import { useEffect, useMemo } from "preact/hooks";
import { HEALTHY, sameTrayHealth, type TrayHealth } from "../model/refreshHealth";
import { sendTrayHealth, type SendTrayHealth } from "../native/tray";

/**
 * Sends each health that differs from the last one sent, one at a time and
 * each once the one before was taken, so the tray never ends on an older
 * one; of those that wait, only the latest is sent. The tray starts healthy.
 * A failure is not reported: the tray is a convenience.
 */
export function createTrayHealthSync(send: SendTrayHealth = sendTrayHealth) {
  let sent: TrayHealth = HEALTHY;
  let busy = false;
  let waiting: TrayHealth | null = null;
  const next = () => {
    if (busy || !waiting) return;
    const health = waiting;
    waiting = null;
    if (sameTrayHealth(health, sent)) return;
    sent = health;
    busy = true;
    send(health)
      .catch(() => undefined)
      .finally(() => {
        busy = false;
        next();
      });
  };
  return {
    show(health: TrayHealth) {
      waiting = health;
      next();
    },
  };
}

/** Keeps the tray's health in step with `health`. */
export function useTrayHealth(health: TrayHealth) {
  const sync = useMemo(() => createTrayHealthSync(), []);
  useEffect(() => sync.show(health), [health.health, health.since]);
}
