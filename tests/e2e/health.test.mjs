// A rejected token and a server out of reach in the real application, as the
// window and the desktop's tray host see them: "Sign in again" under the
// banner and the tray's attention state while the token is rejected, the
// title alone for a server out of reach, and the list's age, in the window
// and on the tray's count line, from the second failed refresh in a row; its
// times written as the top bar's locale writes them. Refreshes are asked for
// with the Refresh button.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, fill, signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { TrayWatcher } from "./lib/tray_watcher.mjs";

const oldToken = "vmp_e2e_health_old";
const newToken = "vmp_e2e_health_new";
const account = [
  apiPeer("p-web", "web-1", true, "100.64.0.11"),
  apiPeer("p-db", "db-1", true, "100.64.0.12"),
  apiPeer("p-backup", "backup", false, "100.64.0.13"),
];
const countTitle = "Velmora Clients — 2 of 3 connected";

let watcher;
let server;
let session;
let app;
let item;

async function until(check, message, timeout = 15000) {
  const deadline = Date.now() + timeout;
  let last;
  while (Date.now() < deadline) {
    last = await check();
    if (last) return last;
    await sleep(100);
  }
  throw new Error(`timed out: ${message} (last: ${JSON.stringify(last)})`);
}

/** The StatusNotifierItem's properties, as the desktop reads them. */
const properties = () => watcher.send(`properties ${item}`);

/** Waits until the item's Status and Title are these. */
async function trayShows(status, title) {
  await until(async () => {
    const now = await properties();
    return now.Status === status && now.Title === title && now;
  }, `the tray showing ${status}, "${title}"`).catch(async (error) => {
    const now = await properties();
    assert.fail(`${error.message}: Status ${now.Status}, Title "${now.Title}"`);
  });
}

/** Presses Refresh once the refresh before has ended, and waits for this one to end. */
async function refresh() {
  await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
  await click(app, "button[title=Refresh]");
  await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
}

const banner = () => app.execute("return document.querySelector('.banner')?.textContent ?? null");
const ageLine = () => app.execute("return document.querySelector('.kept-list')?.textContent ?? null");
const rowIds = () =>
  app.execute("return [...document.querySelectorAll('main.list .peer-row')].map((row) => row.dataset.peerId).sort();");
const signInAgainButton = () =>
  app.execute(`return [...document.querySelectorAll('button')].find((b) => b.textContent === 'Sign in again') ?? null`);

/** The times of day, hours and minutes, as the page's locale writes them. */
const timesOfDay = (...dates) =>
  app.execute(
    `const format = new Intl.DateTimeFormat(undefined, { hour: "numeric", minute: "2-digit" });
    return arguments[0].map((ms) => format.format(ms).replace(/\\p{Cf}/gu, ""));`,
    dates.map((date) => date.getTime()),
  );

/** The top bar's time, "8:56:49 PM", without its seconds: "8:56 PM". */
async function topBarTimeOfDay() {
  const line = await app.execute("return document.querySelector('.app-sub').textContent");
  return line.split(" · ").at(-1).replace(/(\d+[:.]\d\d)[:.]\d\d/, "$1");
}

/** The first line of the tray's quick menu, as the desktop reads it. */
const countLine = async () => (await watcher.send(`layout ${item}`))[0]?.label;

function storedToken(apiUrl) {
  return execFileSync("secret-tool", ["lookup", "application", "com.quendal.velmora-clients", "api_url", apiUrl], {
    encoding: "utf8",
  }).trim();
}

describe("a rejected token and a server out of reach", () => {
  before(async () => {
    watcher = await TrayWatcher.start();
    server = await startAccountServer(oldToken, account);
    session = await launchApp(mkdtempSync(path.join(tmpdir(), "velmora-health-")));
    app = session.app;
    const pid = await until(async () => (await watcher.send("items")).at(-1)?.pid, "the tray item");
    item = `pid=${pid}`;
    await signIn(app, server.url, oldToken);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 3");
    await trayShows("Active", countTitle);
  });

  after(async () => {
    await session?.quit();
    server?.stop();
    await watcher?.quit();
  });

  test("a 401 offers Sign in again and puts the tray in its attention state; a new token brings all back", async () => {
    server.revoke(oldToken);
    await refresh();
    assert.equal(await banner(), "Velmora API error (401 Unauthorized): 401 Unauthorized");
    assert.equal(
      await app.execute(`const button = [...document.querySelectorAll('button')].find((b) => b.textContent === 'Sign in again');
        return !!button && !button.closest('.banner');`),
      true,
      "Sign in again, outside the banner",
    );
    assert.deepEqual(await rowIds(), ["p-backup", "p-db", "p-web"], "the list stays");

    const rejected = await until(async () => {
      const now = await properties();
      return now.Status === "NeedsAttention" && now;
    }, "NeedsAttention");
    assert.equal(rejected.Title, "Velmora Clients — token rejected");
    assert.match(rejected.AttentionIconName, /-attention$/);
    assert.notEqual(rejected.AttentionIconName, rejected.IconName);
    assert.ok(existsSync(path.join(rejected.IconThemePath, `${rejected.AttentionIconName}.png`)), "the attention image");

    await click(app, "div.sign-in-again button");
    await app.waitFor("return !!document.querySelector('form.auth-form')");
    assert.equal(await app.execute("return document.querySelector('form.auth-form input[type=text]').value"), server.url);
    // A token the server refuses too replaces nothing.
    await fill(app, "form.auth-form input[type=password]", "vmp_e2e_health_wrong");
    await click(app, "form.auth-form button[type=submit]");
    await app.waitFor("return !!document.querySelector('form.auth-form .error')");
    assert.equal(storedToken(server.url), oldToken);

    server.account(newToken, account);
    await fill(app, "form.auth-form input[type=password]", newToken);
    await click(app, "form.auth-form button[type=submit]");
    await app.waitFor("return !document.querySelector('form.auth-form') && !document.querySelector('.banner')");
    assert.deepEqual(await rowIds(), ["p-backup", "p-db", "p-web"]);
    assert.equal(await signInAgainButton(), null);
    await trayShows("Active", countTitle);
    assert.equal(storedToken(server.url), newToken);
  });

  test("a server out of reach changes only the title; the list and the tray's count say their age from the second failure", async () => {
    await server.pause();
    const before = new Date();
    await refresh();
    const after = new Date();
    assert.match(await banner(), /^error sending request for url/);
    assert.equal(await ageLine(), null, "one failure alone shows no age");
    assert.equal(await signInAgainButton(), null);
    const unreachableSince = "Velmora Clients — server unreachable since ";
    const times = new Set(await timesOfDay(before, after));
    const shown = await until(async () => {
      const now = await properties();
      return now.Title.startsWith(unreachableSince) && now;
    }, "the unreachable title");
    assert.ok(times.has(shown.Title.slice(unreachableSince.length)), `${shown.Title} at ${[...times]}`);
    assert.equal(shown.Status, "Active");
    assert.equal(await countLine(), "2 of 3 connected", "one failure alone: the count stands");

    await refresh();
    assert.match(await ageLine(), /^List from .+, (just now|1 minute ago)$/);
    assert.deepEqual(await rowIds(), ["p-backup", "p-db", "p-web"]);
    assert.equal((await properties()).Title, shown.Title, "since the first failure in a row");
    // The count says how old it is, as of the last success, written as the top bar writes its time.
    const asOf = `2 of 3 connected · as of ${await topBarTimeOfDay()}`;
    await until(async () => (await countLine()) === asOf, `the count line "${asOf}"`);
    assert.ok(
      (await ageLine()).startsWith(`List from ${await topBarTimeOfDay()}, `),
      "the age line writes the time so too",
    );

    await server.resume();
    await refresh();
    assert.equal(await banner(), null);
    assert.equal(await ageLine(), null);
    await trayShows("Active", countTitle);
    assert.equal(await countLine(), "2 of 3 connected");
  });
});
