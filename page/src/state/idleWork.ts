// Work that may wait until the page has nothing else to do.

import { useEffect } from "preact/hooks";
import type { Steps } from "../model/steps";
import { runInSlices } from "./slices";

/** Longest wait for an idle moment: the work is still wanted soon. */
const IDLE_TIMEOUT_MS = 2000;

/**
 * Runs `work` in slices once the page is idle after `input` changed, and
 * ends it if `input` changes again first. WebKit's idle callbacks where there
 * are any, else a short timer.
 */
export function useIdleWork<T>(input: T, work: (input: T) => Steps<void>): void {
  useEffect(() => {
    let steps: Steps<void> | undefined;
    const run = () => void runInSlices((steps = work(input)));
    if (typeof requestIdleCallback === "function") {
      const handle = requestIdleCallback(run, { timeout: IDLE_TIMEOUT_MS });
      return () => (cancelIdleCallback(handle), steps?.return());
    }
    const timer = setTimeout(run, 0);
    return () => (clearTimeout(timer), steps?.return());
  }, [input]);
}
