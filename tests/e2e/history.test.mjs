// Each account's history in the real application: a watched peer that goes
// down reads "Offline since" with its stretch in the 24-hour bar, both kept
// across a restart; Activity lists the event; with "Notify when peers join
// or leave" on, a new peer is told; signing out removes the history file.
// Refreshes run on the page's clock, 30 s at a time.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { NotificationService } from "./lib/notification_service.mjs";
import { Key, press } from "./lib/keys.mjs";

const token = "vmp_e2e_history_token";
const appId = "com.quendal.velmora-clients";
const dataHome = mkdtempSync(path.join(tmpdir(), "velmora-data-"));
const stateHome = mkdtempSync(path.join(tmpdir(), "velmora-state-"));
const historyFolder = path.join(stateHome, appId);
const db = (connected) => apiPeer("p-db", "db-7", connected, "100.64.0.12");
const web = (connected) => apiPeer("p-web", "web-1", connected, "100.64.0.11");
const ci = apiPeer("p-ci", "ci-12", true, "100.64.0.13");
let server;
let notifications;
let session;
let app;

async function launch() {
  session = await launchApp(dataHome, { XDG_STATE_HOME: stateHome });
  app = session.app;
}

async function quit() {
  await session?.quit();
  session = app = undefined;
}

/** A name as the page writes it: isolated (FSI … PDI). */
const named = (name, what) => `\u2068${name}\u2069 ${what}`;

const historyFiles = () =>
  existsSync(historyFolder) ? readdirSync(historyFolder).filter((name) => name.startsWith("history-")) : [];

/** The page's clock moves on 30 s, which runs a refresh; resolves once it has ended. */
async function tick() {
  await app.execute("window.__velmoraClock.advance(30000)");
  await sleep(200);
  await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled", { timeout: 15000 });
}

/** Moves the keyboard focus to the row of `peerId`, which brings up its details card. */
async function focusRow(peerId) {
  await press(app, "/", Key.ArrowDown);
  for (let i = 0; i < 6; i++) {
    if (await app.execute("return document.activeElement.dataset.peerId === arguments[0]", peerId)) break;
    await press(app, Key.ArrowDown);
  }
  assert.equal(await app.execute("return document.activeElement.dataset.peerId"), peerId);
  await app.waitFor("return !!document.querySelector('[role=tooltip]')");
}

/** What the card tells of the history, once it has been read. */
async function cardHistory() {
  await app.waitFor("return !!document.querySelector('[role=tooltip] .peer-history')", { timeout: 10000 });
  return app.execute(`const card = document.querySelector('[role=tooltip]');
    const bars = [...card.querySelectorAll('[role=img][aria-label^="Last "]')];
    return {
      since: card.querySelector('.peer-history-since')?.textContent ?? null,
      bars: bars.map((bar) => ({
        label: bar.getAttribute('aria-label'),
        states: [...bar.querySelectorAll('rect')].map((rect) => rect.getAttribute('class')),
      })),
    };`);
}

async function chooseInMenu(text) {
  await click(app, "button.app-title");
  await app.waitFor("return !!document.querySelector('[role=menu]')");
  const found = await app.execute(
    `const item = [...document.querySelectorAll('[role=menu] button')].find((b) => b.textContent.trim() === arguments[0]);
     if (item) item.click();
     return !!item;`,
    text,
  );
  assert.ok(found, `the menu holds "${text}"`);
}

describe("History", () => {
  let downCard;

  before(async () => {
    notifications = await NotificationService.start();
    server = await startAccountServer(token, [db(true), web(true)]);
    await launch();
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2", { timeout: 15000 });
  });

  after(async () => {
    await quit();
    server?.stop();
    notifications?.stop();
  });

  test('a watched peer goes down: its details read "Offline since HH:MM", and the 24-hour bar shows the stretch', async () => {
    await focusRow("p-db");
    await press(app, "w");
    await app.waitFor("return document.querySelector('[role=tooltip]')?.textContent.includes('Watched')");
    for (let i = 0; i < 3; i++) await tick();
    server.peers = [db(false), web(true)];
    await tick();
    await notifications.waitFor(1);
    assert.equal(notifications.received[0].summary, named("db-7", "disconnected"));
    for (let i = 0; i < 3; i++) await tick();

    await focusRow("p-web");
    await focusRow("p-db");
    downCard = await cardHistory();
    assert.match(downCard.since, /^Offline since \d{1,2}[:.]\d{2}( ?[AP]M)?$/u);
    const [day, week] = downCard.bars;
    // Connected for the first answers, then offline: both in the share, the slot of the change drawn offline.
    const share = Number(/^Last 24 hours: connected (\d+) % of the time observed, 1 disconnect$/.exec(day.label)?.[1]);
    assert.ok(share > 0 && share < 100, day.label);
    assert.match(week.label, /^Last 7 days: connected \d+ % of the time observed, 1 disconnect$/);
    assert.equal(day.states[day.states.length - 1], "history-offline", "the stretch runs up to now");
    assert.equal(day.states[0], "history-unobserved", "before the app first ran, nothing was observed");
  });

  test("after a restart of the app, both are still there", async () => {
    const clockAt = await app.execute("return window.__velmoraClock.now()");
    await quit();
    await launch();
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2", { timeout: 15000 });
    // The page's clock runs on from where it was; the restart is a stretch not observed.
    await app.execute("window.__velmoraClock.set(arguments[0] + 30000)", clockAt);
    await tick();
    await focusRow("p-web");
    await focusRow("p-db");
    const card = await cardHistory();
    assert.equal(card.since, downCard.since);
    assert.ok(card.bars[0].states.includes("history-offline"), JSON.stringify(card.bars[0].states));
  });

  test("Activity lists the event, and Escape goes back to the list", async () => {
    await chooseInMenu("Activity");
    await app.waitFor("return !!document.querySelector('.activity-event')", { timeout: 10000 });
    const events = await app.execute(
      "return [...document.querySelectorAll('.activity-event .activity-text')].map((e) => e.textContent)",
    );
    assert.ok(events.includes(named("db-7", "disconnected")), JSON.stringify(events));
    const headings = await app.execute(
      "return [...document.querySelectorAll('.activity-day')].map((e) => e.textContent)",
    );
    assert.equal(headings[0], "Today");
    await press(app, Key.Escape);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2");

    // The key opens it too, and its search narrows it by name.
    await app.execute("document.activeElement?.blur()");
    await press(app, "a");
    await app.waitFor("return !!document.querySelector('.activity-event')", { timeout: 10000 });
    await press(app, "web");
    await app.waitFor("return !document.querySelector('.activity-event') || [...document.querySelectorAll('.activity-event')].every((e) => e.textContent.includes('web-1'))");
    await press(app, Key.Escape, Key.Escape);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2");
  });

  test('with the join/leave item on, a new peer in the server\'s list gives "NAME joined"', async () => {
    await chooseInMenu("Notify when peers join or leave");
    const before = notifications.received.length;
    server.peers = [db(false), web(true), ci];
    await tick();
    const received = await notifications.waitFor(before + 1);
    assert.equal(received[before].summary, named("ci-12", "joined"));
  });

  test("signing out of the account removes its history file", async () => {
    assert.equal(historyFiles().length, 1, JSON.stringify(historyFiles()));
    await click(app, "button[title='Sign out']");
    await app.waitFor("return !!document.querySelector('form.auth-form')", { timeout: 10000 });
    for (let i = 0; i < 50 && historyFiles().length > 0; i++) await sleep(100);
    assert.deepEqual(historyFiles(), []);
  });
});
