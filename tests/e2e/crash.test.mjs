// The page's web process dies: the window loads the page again and comes back
// to the main screen; a process that keeps dying leaves a native "Reload"; the
// tray forgets what the dead page told it. Checked from outside the page, since
// the WebDriver session does not survive.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary, processTree, visibleWindows, waitForWindow, windowPid, windowTitle } from "./lib/desktop.mjs";
import { signIn } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";
import { pressButton, waitForAccessible } from "./lib/accessibility.mjs";
import { TrayWatcher } from "./lib/tray_watcher.mjs";

const token = "vmp_e2e_crash_token";
const signedInTitle = "127.0.0.1";
let api;
let driver;
let appPid;
let watcher;

/** The live web processes started by `pid`. */
function webProcessesOf(pid) {
  return processTree(pid)
    .filter(({ name }) => name.startsWith("WebKitWebProces"))
    .map((entry) => entry.pid);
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

async function until(check, message, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (await check()) return;
    await sleep(100);
  }
  throw new Error(`timed out: ${message}`);
}

async function killWebProcess() {
  const [web] = webProcessesOf(appPid);
  assert.ok(web, "the application has a web process");
  process.kill(web, "SIGKILL");
  return web;
}

describe("a crashed web process", () => {
  before(async () => {
    // Before the application, which registers its tray icon as it starts.
    watcher = await TrayWatcher.start();
    api = await startMockApi({ token });
    driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-data-")) });
    const app = await driver.launch(automationBinary);
    await signIn(app, api.url, token);
    const id = await waitForWindow(`^${signedInTitle.replaceAll(".", "\\.")}$`);
    appPid = windowPid(id);
  });

  after(async () => {
    await driver?.stop();
    api?.stop();
    await watcher?.quit();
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

  test("leaves the tray with Show and Quit until the reloaded page has an answer of its own", async () => {
    const item = `pid=${appPid}`;
    const labels = async () => (await watcher.send(`layout ${item}`)).map((entry) => entry.label);
    const title = async () => (await watcher.send(`properties ${item}`)).Title;
    await until(async () => (await labels()).includes("Start at login"), "the quick menu of the signed-in page");
    // The reloaded page's refreshes fail, so only the native side can take
    // the dead page's summary away.
    api.failing(true);
    try {
      const killed = await killWebProcess();
      await until(async () => JSON.stringify(await labels()) === '["Show","Quit"]', "Show and Quit");
      assert.equal(await title(), "Velmora Clients");
      await until(() => webProcessesOf(appPid).some((web) => web !== killed), "the reloaded page");
      await sleep(1500);
      assert.deepEqual(await labels(), ["Show", "Quit"], "the reloaded page restores nothing it did not get");
    } finally {
      api.failing(false);
    }
  });
});
