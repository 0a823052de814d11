// Looks at the application from outside, as the desktop sees it (X11 tools).
import { execFileSync, spawn } from "node:child_process";
import { setTimeout as sleep } from "node:timers/promises";
import path from "node:path";

export const buildDir = process.env.VELMORA_BUILD_DIR;
export const appBinary = path.join(buildDir, "src/main/velmora-clients");
export const automationBinary = path.join(buildDir, "src/main/velmora-clients-automation");

function run(command, args) {
  try {
    return execFileSync(command, args, { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"], timeout: 10000 }).trim();
  } catch {
    return "";
  }
}

/** Ids of the mapped windows whose title matches `name` (a regular expression). */
export function visibleWindows(name) {
  return run("xdotool", ["search", "--onlyvisible", "--name", name]).split("\n").filter(Boolean);
}

/** Ids of all windows (mapped or not) of process `pid`. */
export function windowsOfProcess(pid) {
  return run("xdotool", ["search", "--pid", String(pid)]).split("\n").filter(Boolean);
}

export async function waitForWindow(name, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const [id] = visibleWindows(name);
    if (id) return id;
    await sleep(100);
  }
  throw new Error(`no visible window named ${name}`);
}

/** The process that owns window `id`. */
export function windowPid(id) {
  return Number(run("xdotool", ["getwindowpid", id]));
}

/** Process `pid` and every process below it (the web and network processes), as { pid, name }. */
export function processTree(pid) {
  const table = run("ps", ["-eo", "pid=,ppid=,comm="])
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields.length >= 3)
    .map(([child, parent, ...name]) => ({ pid: Number(child), parent: Number(parent), name: name.join(" ") }));
  const tree = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const { pid: child, parent } of table)
      if (tree.has(parent) && !tree.has(child)) tree.add(child), (grew = true);
  }
  return table.filter((entry) => tree.has(entry.pid)).map(({ pid: member, name }) => ({ pid: member, name }));
}

export function windowTitle(id) {
  return run("xdotool", ["getwindowname", id]);
}

/** The client area's size as X11 reports it. */
export function windowSize(id) {
  const info = run("xwininfo", ["-id", id]);
  const width = Number(/Width: (\d+)/.exec(info)?.[1]);
  const height = Number(/Height: (\d+)/.exec(info)?.[1]);
  return { width, height };
}

export function windowState(id) {
  return run("xprop", ["-id", id, "_NET_WM_STATE", "WM_STATE"]);
}

export function resizeWindow(id, width, height) {
  run("xdotool", ["windowsize", id, String(width), String(height)]);
}

/** A real close request, as the title bar's close button sends it. */
export function closeWindow(id) {
  run("wmctrl", ["-i", "-c", id]);
}

export function readClipboard() {
  return run("xclip", ["-o", "-selection", "clipboard"]);
}

/** A picture of one window (or of the whole screen). */
export function screenshot(file, windowId = "root") {
  run("import", ["-window", windowId, file]);
}

/** Starts a program and collects its exit status and standard error. */
export function start(binary, { env = process.env } = {}) {
  const child = spawn(binary, [], { env, stdio: ["ignore", "pipe", "pipe"] });
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  const exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal, stderr })));
  return { child, exited };
}
