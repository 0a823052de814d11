// The application's accessible tree as a screen reader reads it (AT-SPI).
import { execFile } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";

const script = new URL("./atspi_tree.py", import.meta.url).pathname;

/** The tree of process `pid`, or null when it has none (yet). */
export function accessibleTree(pid) {
  return new Promise((resolve) => {
    execFile("/usr/bin/python3", [script, String(pid)], { timeout: 20000, maxBuffer: 64 << 20 }, (error, stdout) =>
      resolve(error ? null : JSON.parse(stdout || "null")),
    );
  });
}

/** Does the first action of the push button named `name` in process `pid`; whether one was found. */
export function pressButton(pid, name) {
  return new Promise((resolve) => {
    execFile("/usr/bin/python3", [script, String(pid), "--press", name], { timeout: 20000 }, (error, stdout) =>
      resolve(!error && JSON.parse(stdout || "false") === true),
    );
  });
}

/** Every node of `tree`, depth first. */
export function* nodes(tree) {
  if (!tree) return;
  yield tree;
  for (const child of tree.children) yield* nodes(child);
}

/** Polls the tree until `find(nodes)` returns something, or fails at the deadline. */
export async function waitForAccessible(pid, find, { timeout = 20000, what = "the accessible node" } = {}) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const found = find([...nodes(await accessibleTree(pid))]);
    if (found) return found;
    await sleep(250);
  }
  throw new Error(`${what} did not appear in the accessible tree`);
}
