// A window hidden in the tray against the same window shown and the floor
// hidden: processor time in ns and PSS over a stretch of refreshes, and how
// late each refresh of the hidden window starts against its 30 s schedule.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { TrayWatcher } from "../../tests/e2e/lib/tray_watcher.mjs";
import { cpuAccountingGroup, cpuTicksByProcess, memoryKb, processTree, stopTree } from "./processes.mjs";

const REFRESH_PERIOD_MS = 30000;
const log = (...parts) => console.error("#", ...parts);

/** Serves `body` to every token in `tokens`, noting when each asked. */
async function peerListServer(body, tokens) {
  const asked = new Map(tokens.map((token) => [token, []]));
  const server = createServer((request, response) => {
    const token = request.headers.authorization?.replace(/^Token /, "");
    if (request.url !== "/api/peers" || !asked.has(token)) return response.writeHead(401).end("401 Unauthorized");
    asked.get(token).push(Date.now());
    response.setHeader("Content-Type", "application/json");
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: `http://127.0.0.1:${server.address().port}`, asked, stop: () => server.close() };
}

const windowsOf = (pid) => {
  try {
    return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(pid)], { encoding: "utf8" }).split("\n").filter(Boolean);
  } catch {
    return [];
  }
};

async function until(check, what, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out: ${what}`);
    await sleep(100);
  }
}

/**
 * Runs for `seconds` the app hidden (closed to the tray), the app shown and
 * the floor hidden (its window unmapped), each in a control group of its own
 * where one can be made, all at once; `appBinary` signs in to a server of
 * `body` with settings and keyring items `prepare(dataHome, url, token)` makes.
 */
export async function measureHiddenWindow({ appBinary, floorArgv, body, prepare, seconds }) {
  const tokens = { hidden: "bench-hidden", shown: "bench-shown" };
  const server = await peerListServer(body, Object.values(tokens));
  const watcher = await TrayWatcher.start();
  const groups = { hidden: cpuAccountingGroup("hidden"), shown: cpuAccountingGroup("shown"), floor: cpuAccountingGroup("floorhidden") };
  const started = {};
  try {
    for (const who of ["hidden", "shown"]) {
      const dataHome = mkdtempSync(path.join(tmpdir(), `velmora-${who}-`));
      await prepare(dataHome, server.url, tokens[who]);
      const argv = groups[who]?.argv([appBinary]) ?? [appBinary];
      const child = spawn(argv[0], argv.slice(1), { stdio: "ignore", env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: path.join(dataHome, "cache") } });
      started[who] = child.pid;
    }
    const floorCommand = groups.floor?.argv(floorArgv) ?? floorArgv;
    started.floor = spawn(floorCommand[0], floorCommand.slice(1), { stdio: "ignore" }).pid;
    for (const who of ["hidden", "shown", "floor"]) await until(() => windowsOf(started[who]).length > 0, `${who} shows its window`);
    await until(() => server.asked.get(tokens.hidden).length > 0 && server.asked.get(tokens.shown).length > 0, "the first refreshes");
    // Hidden as a user hides them: the app closed to the tray, the floor's window unmapped.
    for (const id of windowsOf(started.hidden)) execFileSync("wmctrl", ["-i", "-c", id]);
    for (const id of windowsOf(started.floor)) execFileSync("xdotool", ["windowunmap", id]);
    await until(() => windowsOf(started.hidden).length === 0 && windowsOf(started.floor).length === 0, "the windows hide");
    await sleep(5000);
    const from = { ns: Object.fromEntries(Object.entries(groups).map(([who, group]) => [who, group?.usageNs() ?? null])), at: Date.now() };
    const ticksFrom = cpuTicksByProcess(processTree(started.hidden));
    log(`hidden: ${seconds} s`);
    await sleep(seconds * 1000);
    const ns = Object.fromEntries(Object.entries(groups).map(([who, group]) => [who, group ? (group.usageNs() - from.ns[who]) : null]));
    // Where the hidden app's time went, by process, in clock ticks.
    const ticksTo = cpuTicksByProcess(processTree(started.hidden));
    const hiddenTicks = [...ticksTo].map(([pid, { comm, cpuTicks }]) => `${comm} ${cpuTicks - (ticksFrom.get(pid)?.cpuTicks ?? 0)}`);
    const pssMb = Object.fromEntries(Object.entries(started).map(([who, pid]) => [who, memoryKb(processTree(pid)).pss / 1024]));
    // Lateness of each refresh of the hidden app inside the stretch against the period from its first.
    const times = server.asked.get(tokens.hidden);
    const late = times.filter((t) => t >= from.at).map((t) => {
      const periods = Math.round((t - times[0]) / REFRESH_PERIOD_MS);
      return t - (times[0] + periods * REFRESH_PERIOD_MS);
    });
    return { ns, pssMb, hiddenTicks, refreshes: late.length, latestMs: late.length ? Math.max(...late.map(Math.abs)) : null, seconds };
  } finally {
    for (const pid of Object.values(started)) await stopTree(pid);
    for (const group of Object.values(groups)) group?.remove();
    await watcher.quit();
    server.stop();
  }
}
