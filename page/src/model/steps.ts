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

/** Items encoded between two points where the work may pause. */
const ITEMS_PER_STEP = 256;

/** `JSON.stringify(items)` for an array, in steps of ITEMS_PER_STEP items. */
export function* jsonArraySteps(items: readonly unknown[]): Steps<string> {
  const parts: string[] = [];
  for (let at = 0; at < items.length; at += ITEMS_PER_STEP) {
    yield;
    // Each part without its brackets; one join makes one flat string.
    parts.push(JSON.stringify(items.slice(at, at + ITEMS_PER_STEP)).slice(1, -1));
  }
  return `[${parts.join(",")}]`;
}

/** Work with nothing to do. */
export function* noSteps(): Steps<void> {}
