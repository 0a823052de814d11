// Work that may wait until the page has nothing else to do.

import { useEffect } from "preact/hooks";

/** Longest wait for an idle moment: the work is still wanted soon. */
const IDLE_TIMEOUT_MS = 2000;

/**
 * Runs `work` once the page is idle after `input` changed, unless it changes
 * again first. WebKit's idle callbacks where there are any, else a short timer.
 */
export function useIdleWork<T>(input: T, work: (input: T) => void): void {
  useEffect(() => {
    const run = () => work(input);
    if (typeof requestIdleCallback === "function") {
      const handle = requestIdleCallback(run, { timeout: IDLE_TIMEOUT_MS });
      return () => cancelIdleCallback(handle);
    }
    const timer = setTimeout(run, 0);
    return () => clearTimeout(timer);
  }, [input]);
}
