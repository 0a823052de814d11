// The tray follows how the active account fares: its title says when the
// token was rejected or the server is out of reach, and a rejected token
// turns the icon to its attention state. The page says only what and since
// when; the native side words the title.

import { useEffect, useMemo } from "preact/hooks";
import { HEALTHY, sameTrayHealth, type TrayHealth } from "../model/refreshHealth";
import { createLatestSender } from "../native/latestSender";
import { sendTrayHealth, type SendTrayHealth } from "../native/tray";

/**
 * Sends each health that differs from the last one sent, the newest of those
 * waiting once the one before was taken. The tray starts healthy. A failure
 * is not reported: the tray is a convenience.
 */
export function createTrayHealthSync(send: SendTrayHealth = sendTrayHealth) {
  return { show: createLatestSender(send, { initial: HEALTHY, same: sameTrayHealth }) };
}

/** Keeps the tray's health in step with `health`. */
export function useTrayHealth(health: TrayHealth) {
  const sync = useMemo(() => createTrayHealthSync(), []);
  useEffect(() => sync.show(health), [health.health, health.since]);
}
