// A sleeping laptop and a moving clock: a wake from sleep (a stand-in logind
// on a system bus of the test's own), a process tree stopped and continued,
// and the clock set back and forward. The refreshes keep their 30 s rhythm
// through each; the account server's log of requests shows when they came.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary } from "./lib/desktop.mjs";
import { signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { NotificationService } from "./lib/notification_service.mjs";
import { StandInLogind } from "./lib/logind.mjs";
import { Key, press } from "./lib/keys.mjs";

const TOKEN = "vmp_sleep";
const PERIOD_MS = 30000;
/** How far a refresh may come from the moment it is due, on a loaded machine. */
const SLACK_MS = 1500;
const web = (connected) => apiPeer("p-web", "web-1", connected, "100.64.0.11");

async function until(check, message, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out: ${message}`);
}

/** Waits until `Date.now()` is `time`. */
const sleepUntil = (time) => sleep(Math.max(0, time - Date.now()));

describe("a sleeping laptop and a moving clock", () => {
  let logind;
  let server;
  let notifications;
  let driver;
  let app;

  /** The requests after `since` (Date.now()), as milliseconds after it. */
  const requestsAfter = (since) => server.requests.filter((at) => at > since).map((at) => at - since);
  /** When the last periodic refresh before now came: the phase of the 30 s rhythm. */
  const lastRequest = () => server.requests.at(-1);

  before(async () => {
    logind = await StandInLogind.start();
    notifications = await NotificationService.start();
    server = await startAccountServer(TOKEN, [web(true)]);
    driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-sleep-")), ...logind.env });
    app = await driver.launch(automationBinary);
    await signIn(app, server.url, TOKEN);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 1", { timeout: 15000 });
    // The one peer is watched: its changes are notified.
    await press(app, "/", Key.ArrowDown);
    await app.waitFor("return document.activeElement?.dataset.peerId === 'p-web'");
    await press(app, "w");
    await app.waitFor("return document.querySelector('[role=tooltip]')?.textContent.includes('Watched')");
  });

  after(async () => {
    try {
      await app?.close();
    } finally {
      await driver?.stop();
      server?.stop();
      notifications?.stop();
      logind?.quit();
    }
  });

  test("a wake from sleep refreshes once at once, and the 30 s rhythm keeps its phase", async () => {
    // Starts right after a periodic refresh, so that none is due near the wake.
    const count = server.requests.length;
    await until(() => server.requests.length > count, "a periodic refresh", PERIOD_MS + 5000);
    const tick = lastRequest();
    await sleepUntil(tick + 5000);
    const woke = Date.now();
    await logind.suspendAndWake();
    await until(() => requestsAfter(woke).length === 1, "the refresh on waking", 3000);
    assert.ok(requestsAfter(woke)[0] < 2000, `the refresh came ${requestsAfter(woke)[0]} ms after the wake`);
    // The next one comes a period after the last periodic one, not after the wake.
    await sleepUntil(tick + PERIOD_MS + SLACK_MS);
    const since = requestsAfter(tick);
    assert.equal(since.length, 2, JSON.stringify(since));
    assert.ok(Math.abs(since[1] - PERIOD_MS) < SLACK_MS, JSON.stringify(since));
  });

  test("the clock set back an hour, then forward a day: the refreshes keep their 30 s rhythm", async () => {
    const count = server.requests.length;
    await until(() => server.requests.length > count, "a periodic refresh", PERIOD_MS + 5000);
    const tick = lastRequest();
    await app.execute("window.__velmoraClock.set(Date.now() - 3600000)");
    await until(() => requestsAfter(tick).length === 1, "the refresh after the clock went back", PERIOD_MS + 5000);
    await app.execute("window.__velmoraClock.set(Date.now() + 86400000)");
    await until(() => requestsAfter(tick).length === 2, "the refresh after the clock went forward", PERIOD_MS + 5000);
    const since = requestsAfter(tick);
    assert.ok(Math.abs(since[0] - PERIOD_MS) < SLACK_MS, JSON.stringify(since));
    assert.ok(Math.abs(since[1] - 2 * PERIOD_MS) < SLACK_MS, JSON.stringify(since));
    // The list the page just took over reads as new, whatever the clock says.
    await app.execute("window.__velmoraClock.set(Date.now())");
  });

  test("a process tree stopped for 95 s refreshes once when continued, the time right, the watched peer told once", { timeout: 240_000 }, async () => {
    const group = -driver.child.pid;
    const count = server.requests.length;
    await until(() => server.requests.length > count, "a periodic refresh", PERIOD_MS + 5000);
    process.kill(group, "SIGSTOP");
    // Meanwhile the watched peer goes down, and the 95 s hold three periods.
    server.peers = [web(false)];
    await sleep(95000);
    const continued = Date.now();
    process.kill(group, "SIGCONT");
    const [down] = await notifications.waitFor(1, 15000);
    assert.match(down.summary, /web-1\u2069 disconnected/);
    await sleep(5000);
    const burst = requestsAfter(continued).filter((at) => at < 5000);
    assert.ok(burst.length >= 1 && burst.length <= 2, `requests after continuing: ${JSON.stringify(burst)}`);
    // The status line's time of day is the refresh's, now, not when it was due.
    const line = await app.evaluate(`
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const format = (ms) => new Date(ms).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit", second: "2-digit" });
      const text = document.querySelector('.app-sub').textContent;
      const now = window.__velmoraClock.now();
      return { text, recent: Array.from({ length: 8 }, (_, i) => format(now - i * 1000)) };`);
    assert.ok(line.recent.some((time) => line.text.endsWith(time)), JSON.stringify(line));
    // The peer comes back: one notice for that, and none twice.
    server.peers = [web(true)];
    await notifications.waitFor(2, PERIOD_MS + 5000);
    await sleep(2000);
    const summaries = notifications.received.map((notice) => notice.summary);
    assert.equal(summaries.length, 2, JSON.stringify(summaries));
    assert.notEqual(summaries[0], summaries[1]);
  });
});

// The computer's clock moved under the whole process tree (libfaketime):
// the monotonic clock, which the timers count on, stays as it is, as it
// does when a user sets the clock.
describe("the computer's clock set back an hour, then forward a day", () => {
  const offsetFile = path.join(mkdtempSync(path.join(tmpdir(), "velmora-faketime-")), "offset");
  let server;
  let driver;
  let app;

  before(async () => {
    writeFileSync(offsetFile, "+0\n");
    server = await startAccountServer(TOKEN, [web(true)]);
    driver = await Driver.start({
      XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-sleep-")),
      LD_PRELOAD: `/usr/lib/${execFileSync("gcc", ["-print-multiarch"], { encoding: "utf8" }).trim()}/faketime/libfaketime.so.1`,
      FAKETIME_TIMESTAMP_FILE: offsetFile,
      FAKETIME_CACHE_DURATION: "1",
      FAKETIME_DONT_FAKE_MONOTONIC: "1",
    });
    app = await driver.launch(automationBinary);
    await signIn(app, server.url, TOKEN);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 1", { timeout: 15000 });
  });

  after(async () => {
    try {
      await app?.close();
    } finally {
      await driver?.stop();
      server?.stop();
    }
  });

  test("the refreshes keep their 30 s rhythm", async () => {
    const count = server.requests.length;
    await until(() => server.requests.length > count, "a periodic refresh", PERIOD_MS + 5000);
    const tick = server.requests.at(-1);
    const since = () => server.requests.filter((at) => at > tick).map((at) => at - tick);
    writeFileSync(offsetFile, "-3600\n");
    await until(() => since().length === 1, "the refresh after the clock went back", PERIOD_MS + 5000);
    const back = await app.execute("return Date.now()");
    assert.ok(Math.abs(back + 3600000 - Date.now()) < 5000, "the page's clock went back an hour");
    writeFileSync(offsetFile, "+86400\n");
    await until(() => since().length === 2, "the refresh after the clock went forward", PERIOD_MS + 5000);
    const ahead = await app.execute("return Date.now()");
    assert.ok(Math.abs(ahead - 86400000 - Date.now()) < 5000, "the page's clock went forward a day");
    assert.ok(Math.abs(since()[0] - PERIOD_MS) < SLACK_MS, JSON.stringify(since()));
    assert.ok(Math.abs(since()[1] - 2 * PERIOD_MS) < SLACK_MS, JSON.stringify(since()));
  });
});
