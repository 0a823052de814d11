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
  const parts = new Array<string>(items.length);
  for (let i = 0; i < items.length; i++) {
    if (i % ITEMS_PER_STEP === 0) yield;
    // An item that JSON cannot hold is null in an array, as JSON.stringify has it.
    parts[i] = JSON.stringify(items[i]) ?? "null";
  }
  // One join makes one flat string.
  return `[${parts.join(",")}]`;
}

/** Work with nothing to do. */
export function* noSteps(): Steps<void> {}
