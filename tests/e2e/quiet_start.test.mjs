// A start by the "Start at login" entry: the window stays hidden while a tray
// shows the icon, "Show" brings it up; without a tray the window is shown.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { appBinary, start, visibleWindows, windowsOfProcess } from "./lib/desktop.mjs";
import { TrayWatcher } from "./lib/tray_watcher.mjs";

const AT_LOGIN = { VELMORA_CLIENTS_STARTED_AT_LOGIN: "1" };

let watcher;

async function until(check, message, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out: ${message}`);
}

/** The process's window that xdotool finds on screen, if any. */
function shownWindow(pid) {
  const visible = new Set(visibleWindows("."));
  return windowsOfProcess(pid).find((id) => visible.has(id));
}

function launch(extra) {
  const dataHome = mkdtempSync(path.join(tmpdir(), "velmora-quiet-"));
  return start(appBinary, { env: { ...process.env, XDG_DATA_HOME: dataHome, ...extra } });
}

const registered = (pid) => async () => (await watcher.send("items")).some((entry) => entry.pid === pid);

describe("a start at login", () => {
  before(async () => {
    watcher = await TrayWatcher.start();
  });

  after(async () => {
    await watcher?.quit();
  });

  test("with a tray, the window stays hidden until Show", async () => {
    const app = launch(AT_LOGIN);
    try {
      const pid = app.child.pid;
      await until(registered(pid), "registration");
      // The window exists, with its page, but is not mapped.
      await until(() => windowsOfProcess(pid).length > 0, "the window is made");
      await sleep(1000);
      assert.equal(shownWindow(pid), undefined, "no window on screen");
      await watcher.send(`click pid=${pid} Show`);
      await until(() => shownWindow(pid), "Show brings the window up");
    } finally {
      app.child.kill();
      await app.exited;
    }
  });

  test("a start by hand shows the window at once, a tray or not", async () => {
    const app = launch({});
    try {
      await until(() => shownWindow(app.child.pid), "the window is shown");
    } finally {
      app.child.kill();
      await app.exited;
    }
  });

  test("without a tray the window is shown, since nothing else could reach it", async () => {
    await watcher.send("stop");
    const app = launch(AT_LOGIN);
    try {
      await until(() => shownWindow(app.child.pid), "the window is shown");
    } finally {
      app.child.kill();
      await app.exited;
      await watcher.send("start");
    }
  });
});
