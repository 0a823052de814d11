// Calls that must not overlap: the native side runs each call on a pool of
// workers, where a later one may overtake an earlier one, and a step that
// waits on another store (the secret store) would let a later call interleave.

/** Runs operations one after another; hands back each one's own result or failure. */
export type InTurn = <T>(operation: () => Promise<T>) => Promise<T>;

/**
 * A new queue: each operation starts once every operation handed in before
 * it has ended, whether it succeeded or failed.
 */
export function createInTurn(): InTurn {
  let tail: Promise<unknown> = Promise.resolve();
  return (operation) => {
    const run = tail.then(operation);
    tail = run.catch(() => undefined);
    return run;
  };
}
