// The page's web process dies: the window loads the page again and comes back
// to the main screen; a process that keeps dying leaves a native "Reload".
// Checked from outside the page, since the WebDriver session does not survive.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary, visibleWindows, waitForWindow, windowTitle } from "./lib/desktop.mjs";
import { signIn } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";
import { pressButton, waitForAccessible } from "./lib/accessibility.mjs";

const token = "vmp_e2e_crash_token";
const signedInTitle = "127.0.0.1";
let api;
let driver;
let appPid;

/** Processes as [pid, parent, command name]. */
function processes() {
  return execFileSync("ps", ["-eo", "pid=,ppid=,comm="], { encoding: "utf8" })
    .split("\n")
    .map((line) => line.trim().split(/\s+/))
    .filter((fields) => fields.length >= 3)
    .map(([pid, ppid, ...name]) => [Number(pid), Number(ppid), name.join(" ")]);
}

/** The live web processes started by `pid` (children or further down). */
function webProcessesOf(pid) {
  const table = processes();
  const descendants = new Set([pid]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const [child, parent] of table)
      if (descendants.has(parent) && !descendants.has(child)) descendants.add(child), (grew = true);
  }
  return table.filter(([child, , name]) => descendants.has(child) && name.startsWith("WebKitWebProces")).map(([p]) => p);
}

async function titleWithin(id, title, timeout) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (windowTitle(id) === title) return true;
    await sleep(50);
  }
  return false;
}

async function waitForTitle(id, title, timeout = 20000) {
  if (!(await titleWithin(id, title, timeout)))
    throw new Error(`the window's title stayed "${windowTitle(id)}", not "${title}"`);
}

async function killWebProcess() {
  const [web] = webProcessesOf(appPid);
  assert.ok(web, "the application has a web process");
  process.kill(web, "SIGKILL");
  return web;
}

describe("a crashed web process", () => {
  before(async () => {
    api = await startMockApi({ token });
    driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-data-")) });
    const app = await driver.launch(automationBinary);
    await signIn(app, api.url, token);
    const id = await waitForWindow(`^${signedInTitle.replaceAll(".", "\\.")}$`);
    appPid = Number(execFileSync("xdotool", ["getwindowpid", id], { encoding: "utf8" }).trim());
  });

  after(async () => {
    await driver?.stop();
    api?.stop();
  });

  test("is replaced, and the page comes back to the main screen from the stored settings", async () => {
    const [id] = visibleWindows(`^${signedInTitle.replaceAll(".", "\\.")}$`);
    const killed = await killWebProcess();
    // The page's title goes with the page, and comes back with the main screen.
    await waitForTitle(id, "Velmora Clients");
    await waitForTitle(id, signedInTitle);
    const [web] = webProcessesOf(appPid);
    assert.ok(web && web !== killed, "a new web process shows the page");
    process.kill(appPid, 0);  // the application itself lives on
  });

  test("that keeps crashing leaves a native Reload button, which brings the page back", async () => {
    const [id] = visibleWindows(`^${signedInTitle.replaceAll(".", "\\.")}$`);
    // Within a minute the window reloads the page three times; the crash
    // after those is left to the user. (The test above may have spent one.)
    let reloads = 0;
    for (;;) {
      await killWebProcess();
      await waitForTitle(id, "Velmora Clients");
      if (!(await titleWithin(id, signedInTitle, 15000))) break;
      reloads += 1;
      assert.ok(reloads <= 3, "no more than three reloads in a minute");
    }
    const reload = await waitForAccessible(
      appPid,
      (all) => all.find((node) => node.role === "push button" && node.name === "Reload" && node.states.includes("showing")),
      { what: 'a showing "Reload" button' },
    );
    assert.ok(reload);
    await sleep(500);
    assert.equal(windowTitle(id), "Velmora Clients");
    assert.ok(await pressButton(appPid, "Reload"));
    await waitForTitle(id, signedInTitle);
  });
});
