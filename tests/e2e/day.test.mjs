// The short form of a day in the tray: some hundred refreshes back to back
// on the page's clock leave the native process with the descriptors and
// threads it had, and the page with the timers it had.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { readdirSync, readFileSync, readlinkSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary, waitForWindow, windowPid } from "./lib/desktop.mjs";
import { signIn } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";

const TOKEN = "vmp_day";
/**
 * Descriptors open for good: the fewest of a few readings, past a save or a
 * request just under way. The files of /proc and /sys that WebKit's memory
 * monitor opens once, when it first looks, are not counted.
 */
async function fds(pid) {
  const counted = () =>
    readdirSync(`/proc/${pid}/fd`).filter((fd) => {
      try {
        return !/^\/(proc|sys)\//.test(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false;
      }
    }).length;
  const counts = [];
  for (let i = 0; i < 5; i++) {
    counts.push(counted());
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  return Math.min(...counts);
}
const threads = (pid) => Number(/^Threads:\s+(\d+)$/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);

/** Runs `count` refreshes, each by the clock moved on 30 s and ended when its answer is applied. */
function refreshes(app, count) {
  return app.evaluate(
    `const [count] = args;
     const button = () => document.querySelector('button[title=Refresh]');
     for (let i = 0; i < count; i++) {
       const answers = window.__dayAnswers;
       window.__velmoraClock.advance(30000);
       const deadline = performance.now() + 20000;
       while (window.__dayAnswers === answers || button().disabled) {
         if (performance.now() > deadline) throw new Error('a refresh did not end');
         await new Promise((resolve) => setTimeout(resolve, 5));
       }
     }`,
    count,
  );
}

describe("a day in the tray, in short", () => {
  let api;
  before(async () => {
    api = await startMockApi({ token: TOKEN, generate: "1000:10:3", vary: 5, seed: 2 });
  });
  after(() => api?.stop());

  test("leaves the descriptors, threads and timers as they were", async () => {
    const driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-day-")) });
    const app = await driver.launch(automationBinary);
    try {
      await signIn(app, api.url, TOKEN);
      await app.waitFor("return document.querySelectorAll('.peer-row').length > 0");
      await app.execute(`
        window.__dayAnswers = 0;
        const handler = (window.__dayHandler = window.webkit.messageHandlers.velmora);
        const post = handler.postMessage.bind(handler);
        handler.postMessage = (message) => {
          const reply = post(message);
          return message && message.command === 'fetch_peers' ? reply.finally(() => { window.__dayAnswers++; }) : reply;
        };`);
      const nativePid = windowPid(await waitForWindow("^127\\.0\\.0\\.1$"));
      await refreshes(app, 100);
      const early = { fds: await fds(nativePid), threads: threads(nativePid), timers: await app.execute("return window.__velmoraClock.pendingTimers()") };
      for (let done = 100; done < 400; done += 50) await refreshes(app, 50);
      const late = { fds: await fds(nativePid), threads: threads(nativePid), timers: await app.execute("return window.__velmoraClock.pendingTimers()") };
      assert.ok(late.fds <= early.fds + 2, `descriptors ${early.fds} → ${late.fds}`);
      assert.ok(late.threads <= early.threads + 1, `threads ${early.threads} → ${late.threads}`);
      assert.equal(late.timers, early.timers, "the page's timers");
    } finally {
      await app.close();
      await driver.stop();
    }
  });
});
