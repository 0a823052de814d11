// node:test's functions with time limits: a test or hook that waits for
// something that never comes fails on its own instead of stalling the suite.
import * as nodeTest from "node:test";

const TEST_TIMEOUT_MS = 120_000;

export const describe = nodeTest.describe;
/** `test(name, fn)`, or `test(name, options, fn)` with node:test's options (`skip`, ...). */
export const test = (name, options, fn) =>
  typeof options === "function"
    ? nodeTest.test(name, { timeout: TEST_TIMEOUT_MS }, options)
    : nodeTest.test(name, { timeout: TEST_TIMEOUT_MS, ...options }, fn);
export const before = (fn) => nodeTest.before(fn, { timeout: TEST_TIMEOUT_MS });
export const after = (fn) => nodeTest.after(fn, { timeout: TEST_TIMEOUT_MS });
