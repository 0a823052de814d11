// A window hidden in the tray: refreshes go on and the tray follows them,
// but the page draws nothing until the window shows, and then draws the
// latest list in its first frame.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary, closeWindow, windowsOfProcess } from "./lib/desktop.mjs";
import { signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { TrayWatcher } from "./lib/tray_watcher.mjs";

const TOKEN = "vmp_hidden";

async function until(check, message, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out: ${message}`);
}

function shownWindow(pid) {
  return windowsOfProcess(pid).find((id) => {
    try {
      return /Map State: IsViewable/.test(execFileSync("xwininfo", ["-id", id], { encoding: "utf8" }));
    } catch {
      return false;
    }
  });
}

const rowIds = "return [...document.querySelectorAll('.peer-row')].map((row) => row.getAttribute('data-peer-id'))";

describe("a hidden window", () => {
  let watcher;
  let server;
  before(async () => {
    watcher = await TrayWatcher.start();
    server = await startAccountServer(TOKEN, [apiPeer("p-a", "alpha", true)]);
  });
  after(async () => {
    server?.stop();
    await watcher?.quit();
  });

  test("refreshes without drawing or animation frames, and shows the latest list in its first frame", async () => {
    const driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-hidden-")) });
    const app = await driver.launch(automationBinary);
    try {
      await signIn(app, server.url, TOKEN);
      await until(async () => JSON.stringify(await app.execute(rowIds)) === '["p-a"]', "the first list");
      const pid = await until(async () => (await watcher.send("items")).at(-1)?.pid, "registration");
      closeWindow(await until(() => shownWindow(pid), "the window is shown"));
      await until(() => app.execute("return document.visibilityState === 'hidden'"), "the page knows it is hidden");

      // Everything the page changes or animates from here on is counted.
      await app.execute(`
        window.__hidden = { mutations: 0, frames: 0, firstFrameRows: null };
        new MutationObserver((records) => { window.__hidden.mutations += records.length; })
          .observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
        const request = window.requestAnimationFrame.bind(window);
        window.requestAnimationFrame = (callback) => request((time) => { if (document.hidden) window.__hidden.frames++; callback(time); });
        request(function probe() { if (document.hidden) window.__hidden.frames++; request(probe); });
        document.addEventListener('visibilitychange', () => {
          if (!document.hidden) request(() => {
            window.__hidden.firstFrameRows = [...document.querySelectorAll('.peer-row')].map((row) => row.getAttribute('data-peer-id'));
          });
        });`);
      server.peers = [apiPeer("p-a", "alpha", true), apiPeer("p-b", "beta", false)];
      await app.execute(`window.${"__velmoraClock"}.advance(30000)`);
      await until(async () => (await watcher.send(`layout pid=${pid}`))[0]?.label === "1 of 2 connected", "the tray follows the refresh");
      server.peers = [apiPeer("p-a", "alpha", true), apiPeer("p-b", "beta", false), apiPeer("p-c", "gamma", true)];
      await app.execute(`window.${"__velmoraClock"}.advance(30000)`);
      await until(async () => (await watcher.send(`layout pid=${pid}`))[0]?.label === "2 of 3 connected", "the tray follows the next one");
      await sleep(500);
      const whileHidden = await app.execute("return { ...window.__hidden }");
      assert.equal(whileHidden.mutations, 0, "nothing on the page changed while hidden");
      assert.equal(whileHidden.frames, 0, "no animation frame ran while hidden");

      await watcher.send(`click pid=${pid} Show`);
      await until(() => shownWindow(pid), "the window is shown again");
      const first = await until(() => app.execute("return window.__hidden.firstFrameRows"), "the first frame");
      assert.deepEqual(first, ["p-a", "p-c", "p-b"]);
    } finally {
      await app.close();
      await driver.stop();
    }
  });
});
