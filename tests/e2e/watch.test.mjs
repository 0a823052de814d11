// Watched peers in the real application: watched from the keyboard and the
// copy menu, kept in the settings file, and each applied answer that changes
// them sent as one notification to the desktop's notification service (a
// stand-in on the test session bus that records what it gets).
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { NotificationService } from "./lib/notification_service.mjs";
import { clickWith, findElement, Key, press } from "./lib/keys.mjs";

const token = "vmp_e2e_watch_token";
const dataHome = mkdtempSync(path.join(tmpdir(), "velmora-data-"));
const settingsFile = path.join(dataHome, "com.quendal.velmora-clients", "settings.json");
const web = (connected) => apiPeer("p-web", "web-1", connected, "100.64.0.11");
const db = (connected) => apiPeer("p-db", "db", connected, "100.64.0.12");
const kiosk = (connected) => apiPeer("p-kiosk", "kiosk", connected, "100.64.0.13");
let server;
let notifications;
let session;
let app;

async function launch() {
  session = await launchApp(dataHome);
  app = session.app;
}

async function quit() {
  await session?.quit();
  session = app = undefined;
}

/** A change as a notification tells it: the name isolated (FSI … PDI), then what happened. */
const named = (name, what) => `\u2068${name}\u2069 ${what}`;

/** Each row as "name:connected|disconnected", in name order. */
const rows = () =>
  app.execute(`return [...document.querySelectorAll('main.list .peer-row')]
    .map((row) => row.getAttribute('aria-label').split(', ').slice(0, 2).join(':')).sort();`);

/** Refreshes with the button and waits until the rows are `expected` (in name order). */
async function refreshTo(expected) {
  await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
  await click(app, "button[title=Refresh]");
  await app.waitFor(
    `const rows = [...document.querySelectorAll('main.list .peer-row')]
       .map((row) => row.getAttribute('aria-label').split(', ').slice(0, 2).join(':')).sort();
     return JSON.stringify(rows) === arguments[0];`,
    { timeout: 15000 },
    JSON.stringify(expected),
  );
}

async function watchedInFile(expected) {
  let stored;
  for (let i = 0; i < 100; i++) {
    try {
      stored = existsSync(settingsFile) ? JSON.parse(readFileSync(settingsFile, "utf8")).watched : undefined;
      if (JSON.stringify(stored) === JSON.stringify(expected)) return;
    } catch {
      // Caught mid-write.
    }
    await sleep(100);
  }
  assert.deepEqual(stored, expected);
}

/** Nothing more arrives at the service for a while. */
async function noMoreThan(count) {
  await sleep(2000);
  assert.equal(notifications.received.length, count, JSON.stringify(notifications.received));
}

describe("Watched peers", () => {
  before(async () => {
    notifications = await NotificationService.start();
    server = await startAccountServer(token, [web(true), db(true), kiosk(false)]);
    await launch();
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 3", { timeout: 15000 });
  });

  after(async () => {
    await quit();
    server?.stop();
    notifications?.stop();
  });

  test('"w" on a focused row and "Watch" in the copy menu watch peers, shown in the card and the settings file', async () => {
    const before = JSON.parse(readFileSync(settingsFile, "utf8"));
    assert.equal("watched" in before, false, "nothing is written before the user watches a peer");

    await press(app, "/", Key.ArrowDown);
    for (let i = 0; i < 5; i++) {
      if (await app.execute("return document.activeElement.dataset.peerId === 'p-web'")) break;
      await press(app, Key.ArrowDown);
    }
    assert.equal(await app.execute("return document.activeElement.dataset.peerId"), "p-web");
    await press(app, "w");
    await app.waitFor("return document.querySelector('[role=tooltip]')?.textContent.includes('Watched')");
    await watchedInFile(["p-web"]);

    await clickWith(app, await findElement(app, '.peer-row[data-peer-id="p-db"] .peer-text'), 2);
    await app.waitFor("return !!document.querySelector('[role=menu]')");
    const last = await app.execute("return document.querySelector('[role=menu] button:last-of-type').textContent");
    assert.equal(last, "Watch");
    await clickWith(app, await findElement(app, "[role=menu] button:last-of-type"));
    await app.waitFor("return !document.querySelector('[role=menu]')");
    await watchedInFile(["p-web", "p-db"]);
    assert.equal(notifications.received.length, 0, "the first answer notifies nothing");
    // Each watched row has its mark after the name; the others none.
    const marked = await app.execute(`return [...document.querySelectorAll('main.list .peer-row')]
      .map((row) => [row.dataset.peerId, [...row.querySelectorAll('[role=img]')].map((mark) =>
        [mark.getAttribute('aria-label'), mark.getBoundingClientRect().width > 0])]).sort();`);
    assert.deepEqual(marked, [
      ["p-db", [["watched", true]]],
      ["p-kiosk", []],
      ["p-web", [["watched", true]]],
    ]);
  });

  test("a refresh that disconnects a watched peer sends one notification", async () => {
    server.peers = [web(false), db(true), kiosk(false)];
    await refreshTo(["db:connected", "kiosk:disconnected", "web-1:disconnected"]);
    const [first] = await notifications.waitFor(1);
    assert.equal(first.summary, named("web-1", "disconnected"));
    assert.equal(first.body, "");
    assert.equal(first.app_name, "Velmora Clients");
    assert.equal(first.hints["desktop-entry"], "com.quendal.velmora-clients");
  });

  test("several changes in one answer make one notification with a line each; unwatched peers are not told", async () => {
    server.peers = [web(true), kiosk(true)];
    await refreshTo(["kiosk:connected", "web-1:connected"]);
    const received = await notifications.waitFor(2);
    assert.equal(received[1].summary, "2 watched peers changed");
    assert.equal(received[1].body, `${named("web-1", "connected")}\n${named("db", "is gone from the account")}`);
    await noMoreThan(2);
  });

  test("an unchanged answer and a failed refresh notify nothing", async () => {
    await refreshTo(["kiosk:connected", "web-1:connected"]);
    server.failing = true;
    await click(app, "button[title=Refresh]");
    await app.waitFor("return document.querySelector('.banner')?.textContent.includes('503')", { timeout: 15000 });
    server.failing = false;
    await noMoreThan(2);
  });

  test("the first answer after a start notifies nothing, though it differs from the last one seen", async () => {
    await quit();
    server.peers = [web(false), kiosk(true)];
    await launch();
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2", { timeout: 15000 });
    await noMoreThan(2);
    server.peers = [web(true), kiosk(true)];
    await refreshTo(["kiosk:connected", "web-1:connected"]);
    const received = await notifications.waitFor(3);
    assert.equal(received[2].summary, named("web-1", "connected"));
  });

  test("without a notification service only the notification is lost", async () => {
    notifications.stop();
    server.peers = [web(false), kiosk(true)];
    await refreshTo(["kiosk:connected", "web-1:disconnected"]);
    await sleep(1000);
    assert.equal(await app.execute("return document.querySelector('.banner')"), null);
    assert.deepEqual(await rows(), ["kiosk:connected", "web-1:disconnected"]);
  });
});

describe("Watched peers whose names are hostile", () => {
  const home = mkdtempSync(path.join(tmpdir(), "velmora-data-"));
  const file = path.join(home, "com.quendal.velmora-clients", "settings.json");
  const link = '<a href="https://evil.example/login">web-1</a>';
  const image = '<img src="file:///etc/passwd"/>';
  const hostile = (connected) => [
    apiPeer("h-link", link, connected),
    apiPeer("h-image", image, connected),
    apiPeer("h-long", "n".repeat(10_000), connected),
    apiPeer("h-line-feed", "web-2\nforged line", connected),
    apiPeer("h-separator", "web-3\u2028forged line", connected),
    apiPeer("h-override", "\u202eexe.evil", connected),
    ...Array.from({ length: 24 }, (_, i) => apiPeer(`h-${i}`, `bulk-${i}`, connected)),
  ];

  before(async () => {
    notifications = await NotificationService.start(["body", "body-markup"]);
    server = await startAccountServer(token, hostile(true));
    session = await launchApp(home);
    app = session.app;
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 30", { timeout: 15000 });
    // Watching thirty peers by hand takes long: the settings file says so instead.
    await quit();
    const settings = JSON.parse(readFileSync(file, "utf8"));
    writeFileSync(file, JSON.stringify({ ...settings, watched: hostile(true).map((peer) => peer.id) }));
    session = await launchApp(home);
    app = session.app;
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 30", { timeout: 15000 });
  });

  after(async () => {
    await quit();
    server?.stop();
    notifications?.stop();
  });

  test("thirty changes reach a markup-reading service escaped, one line each, cut, in eleven lines", async () => {
    server.peers = hostile(false);
    await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
    await click(app, "button[title=Refresh]");
    const [received] = await notifications.waitFor(1, 15000);
    assert.equal(received.summary, "30 watched peers changed");
    assert.deepEqual(received.body.split("\n"), [
      named("&lt;a href=&quot;https://evil.example/login&quot;&gt;web-1&lt;/a&gt;", "disconnected"),
      named("&lt;img src=&quot;file:///etc/passwd&quot;/&gt;", "disconnected"),
      named("n".repeat(79) + "…", "disconnected"),
      named("web-2 forged line", "disconnected"),
      named("web-3 forged line", "disconnected"),
      named("exe.evil", "disconnected"),
      ...Array.from({ length: 4 }, (_, i) => named(`bulk-${i}`, "disconnected")),
      "and 20 more",
    ]);
  });

  test("the summary is never escaped: the name arrives as written, isolated", async () => {
    server.peers = hostile(false).map((peer) => (peer.id === "h-link" ? { ...peer, connected: true } : peer));
    await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
    await click(app, "button[title=Refresh]");
    const received = await notifications.waitFor(2, 15000);
    assert.equal(received[1].summary, named(link, "connected"));
    assert.equal(received[1].body, "");
  });
});
