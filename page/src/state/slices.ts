// Long work on a large list cut into slices, with the event loop turning
// between them, so that a key or a scroll waits behind one slice at most.

import type { Steps } from "../model/steps";

/** How long a slice may run before the event loop gets a turn. */
const SLICE_MS = 8;

/**
 * Gives the event loop a turn. It ends in a timer, not a message: input and
 * timers are served in turn, where posted messages may run ahead of waiting
 * input. The message before it keeps the timer from nesting in the last one,
 * which would hold it back 4 ms each time from the fifth on.
 */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      setTimeout(resolve, 0);
    };
    channel.port2.postMessage(null);
  });
}

/**
 * Runs the steps in slices of about SLICE_MS, the first at once: work that
 * fits in one slice ends without waiting for the event loop.
 */
export async function runInSlices<T>(steps: Steps<T>): Promise<T> {
  for (;;) {
    const until = performance.now() + SLICE_MS;
    for (;;) {
      const step = steps.next();
      if (step.done) return step.value;
      if (performance.now() >= until) break;
    }
    await nextTask();
  }
}
