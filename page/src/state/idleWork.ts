// Work that may wait until the page has nothing else to do.

import { useEffect } from "preact/hooks";
import { afterIdle } from "../model/idle";
import type { Steps } from "../model/steps";
import { runInSlices } from "./slices";

/** Longest wait for an idle moment: the work is still wanted soon. */
const IDLE_TIMEOUT_MS = 2000;

/**
 * Runs `work` in slices once the page is idle after `input` changed, and
 * ends it if `input` changes again first.
 */
export function useIdleWork<T>(input: T, work: (input: T) => Steps<void>): void {
  useEffect(() => {
    let steps: Steps<void> | undefined;
    const stop = afterIdle(() => void runInSlices((steps = work(input))), IDLE_TIMEOUT_MS);
    return () => (stop(), steps?.return());
  }, [input]);
}
