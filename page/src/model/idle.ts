// Work that may wait until the page has nothing else to do: WebKit's idle
// callbacks where there are any, else a timer that runs it next.

import type { Stop } from "./clock";

/** Runs `run` once the page is idle, or after `timeoutMs` at the latest; the stop cancels it. */
export function afterIdle(run: () => void, timeoutMs: number): Stop {
  if (typeof requestIdleCallback === "function") {
    const handle = requestIdleCallback(run, { timeout: timeoutMs });
    return () => cancelIdleCallback(handle);
  }
  const timer = setTimeout(run, 0);
  return () => clearTimeout(timer);
}
