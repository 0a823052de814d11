// Work at a size where a quadratic step would run for many seconds.

/** One turn of the event loop, in which due timers fire. */
const turn = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Runs synchronous work where Vitest's test timeout can judge it. The runner
 * starts a test's timer only when the test first waits, and no timer fires
 * during synchronous work: so wait once before the work and once after it.
 */
export async function withinTestTimeout<T>(work: () => T): Promise<T> {
  await turn();
  const result = work();
  await turn();
  return result;
}
