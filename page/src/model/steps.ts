// Work on a large list written as steps, so that a caller may run it at once
// or pause it between steps (see state/slices.ts).

/** A piece of work as small steps: each `yield` is a point where it may pause. */
export type Steps<T> = Generator<void, T, void>;

/** Runs the steps to their end at once. */
export function runAtOnce<T>(steps: Steps<T>): T {
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
  }
}

/** Work with nothing to do. */
export function* noSteps(): Steps<void> {}
