// A function of one list remembered for the last list it was called with.

/**
 * `derive` that hands back its last result while it is called with the very
 * same input (compared by identity: callers replace inputs, never change them).
 */
export function lastResultOf<I, O>(derive: (input: I) => O): (input: I) => O {
  let last: { input: I; output: O } | undefined;
  return (input) => {
    if (!last || last.input !== input) last = { input, output: derive(input) };
    return last.output;
  };
}
