// "Quiet": the signal that a program has finished its work, the same for the
// application and the floor: its process tree spends under 50 ms of CPU in a
// second.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { performance } from "node:perf_hooks";
import { setTimeout as sleep } from "node:timers/promises";
import { clockTicksPerSecond, processTable, processTree, stopTree } from "./processes.mjs";

const QUIET_WINDOW_MS = 1000;
const QUIET_TICKS = (50 / 1000) * clockTicksPerSecond;
const SAMPLE_MS = 100;

/**
 * Follows the CPU time of the tree under `pid` until a second of it holds
 * under 50 ms, and resolves with the moment (performance.now()) that second
 * began, or null after `timeoutMs`. The ticks of a process that ends are kept,
 * so a short-lived helper cannot make the tree look quieter than it was.
 */
export async function untilQuiet(pid, { timeoutMs }) {
  const lastTicks = new Map();
  const total = () => {
    const table = processTable();
    for (const p of processTree(pid)) {
      const ticks = table.get(p)?.cpuTicks;
      if (ticks !== undefined) lastTicks.set(p, Math.max(ticks, lastTicks.get(p) ?? 0));
    }
    let sum = 0;
    for (const ticks of lastTicks.values()) sum += ticks;
    return sum;
  };
  const samples = [];
  const deadline = performance.now() + timeoutMs;
  for (let first = 0; performance.now() < deadline; ) {
    samples.push({ at: performance.now(), ticks: total() });
    const last = samples.at(-1);
    // Each sample that has a full window after it is a candidate start.
    while (first < samples.length && last.at - samples[first].at >= QUIET_WINDOW_MS) {
      const end = samples.find((s) => s.at - samples[first].at >= QUIET_WINDOW_MS);
      if (end.ticks - samples[first].ticks < QUIET_TICKS) return samples[first].at;
      first++;
    }
    await sleep(SAMPLE_MS);
  }
  return null;
}

/**
 * Starts `argv` through title-watch (the watcher execs the program at once)
 * and times, from that moment, its window's `title` and its quiet after the
 * title, in ms (quietMs null if it was not quiet within `timeoutMs`). The
 * program is left running.
 */
export function startToQuiet(titleWatch, title, argv, { timeoutMs }) {
  return new Promise((resolve, reject) => {
    const started = performance.now();
    const watcher = spawn(titleWatch, [title, String(timeoutMs), ...argv], { stdio: ["ignore", "pipe", "inherit"] });
    let pid;
    let titled = false;
    createInterface({ input: watcher.stdout }).on("line", async (line) => {
      const [key, value] = line.split(" ");
      if (key === "pid") pid = Number(value);
      if (key !== "ms" || titled) return;
      titled = true;
      const titleMs = Number(value);
      const quietAt = await untilQuiet(pid, { timeoutMs: Math.max(0, timeoutMs - titleMs) });
      resolve({ pid, titleMs, quietMs: quietAt === null ? null : quietAt - started });
    });
    watcher.on("exit", async (code) => {
      if (code === 0 || titled) return;
      if (pid) await stopTree(pid);
      reject(new Error(`${argv[0]} did not reach the title "${title}"`));
    });
  });
}
