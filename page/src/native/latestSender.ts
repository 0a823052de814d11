// Hands values to the native side one at a time, where only the newest one
// matters (what the tray shows). The native side runs calls on a pool of
// workers, so two calls in flight could land in either order; here each value
// waits for the answer to the one before, and of the values that wait only the
// newest is sent.

export interface LatestSenderOptions<T> {
  /** What the native side shows before anything is sent. */
  initial: T;
  /** Whether two values show alike: a value alike to the last one sent is not sent. */
  same: (a: T, b: T) => boolean;
}

/**
 * A function that hands a value in to be sent by `send`. A failure is not
 * reported; after one, the next value is sent even when alike to the failed
 * one, since what the native side shows is then not known.
 */
export function createLatestSender<T>(
  send: (value: T) => Promise<unknown>,
  { initial, same }: LatestSenderOptions<T>,
): (value: T) => void {
  let shown: { value: T } | null = { value: initial };
  let busy = false;
  let waiting: { value: T } | null = null;

  const next = () => {
    if (busy || !waiting) return;
    const { value } = waiting;
    waiting = null;
    if (shown && same(shown.value, value)) return;
    shown = { value };
    busy = true;
    let sending: Promise<unknown>;
    try {
      sending = send(value);
    } catch (failure) {
      // Counted as a failed call, or nothing would be sent again.
      sending = Promise.reject(failure);
    }
    sending
      .catch(() => {
        shown = null;
      })
      .finally(() => {
        busy = false;
        next();
      });
  };

  return (value) => {
    waiting = { value };
    next();
  };
}
