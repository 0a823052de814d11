// Sign-in, the main screen, the clipboard and what survives a restart, with
// the real application, a real keyring and a local management API.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, readdirSync, mkdirSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { buildDir, readClipboard, screenshot, waitForWindow, windowTitle } from "./lib/desktop.mjs";
import { click, fill, listContents, painted, signIn, text } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";

const token = "vmp_e2e_secret_token_7f3a";
const dataHome = mkdtempSync(path.join(tmpdir(), "velmora-data-"));
const settingsFile = path.join(dataHome, "com.quendal.velmora-clients", "settings.json");
const screenshots = path.join(buildDir, "screenshots");
let api;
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

describe("sign-in and the main screen", () => {
  before(async () => {
    api = await startMockApi({ token });
    mkdirSync(screenshots, { recursive: true });
    await launch();
  });

  after(async () => {
    await quit();
    api?.stop();
  });

  test("a wrong token keeps the user on the form with the server's answer", async () => {
    await app.waitFor("return !!document.querySelector('form.auth-form')");
    await painted(app);
    screenshot(path.join(screenshots, "sign-in.png"), await waitForWindow("Velmora Clients"));
    await signIn(app, api.url, "vmp_wrong");
    const error = await app.waitFor("return document.querySelector('form.auth-form .error')?.textContent");
    assert.equal(error, "Velmora API error (401 Unauthorized): 401 Unauthorized");
    assert.equal(await app.execute("return document.querySelector('form.auth-form input[type=password]').value"), "vmp_wrong");
  });

  test("the right token opens the main screen with sections, counts and the server's name", async () => {
    await fill(app, "form.auth-form input[type=password]", token);
    await click(app, "form.auth-form button[type=submit]");
    await app.waitFor("return document.querySelectorAll('main.list button[aria-expanded]').length > 0");
    const sections = await listContents(app);
    assert.ok(sections.length >= 3, JSON.stringify(sections));
    assert.equal(sections.at(-1).title, "Ungrouped");
    const sub = await text(app, ".app-sub");
    assert.match(sub, /^\d+\/\d+ connected · \S+/);
    assert.equal(await text(app, ".app-title"), "127.0.0.1");
    const id = await waitForWindow("127.0.0.1");
    assert.equal(windowTitle(id), "127.0.0.1");
  });

  test("the search filters the list", async () => {
    const all = (await listContents(app)).flatMap((section) => section.rows);
    await fill(app, "input.search", "anna");
    await app.waitFor("return document.querySelectorAll('main.list button[title=Favorite]').length < arguments[0]", {}, all.length);
    const shown = (await listContents(app)).flatMap((section) => section.rows);
    assert.ok(shown.length > 0 && shown.every((name) => /anna/i.test(name)), JSON.stringify(shown));
    await fill(app, "input.search", "");
  });

  test("the copy button puts the address on the system clipboard and shows the check mark", async () => {
    const address = await app.execute(`
      const button = document.querySelector('main.list button[title^="Copy "]:not([disabled])');
      const value = button.title.slice(5);
      button.click();
      return value;`);
    assert.match(address, /^\d+\.\d+\.\d+\.\d+$/);
    await app.waitFor("return !!document.querySelector('main.list button[title=\"Copied!\"]')");
    for (let i = 0; i < 20 && readClipboard() !== address; i++) await sleep(100);
    assert.equal(readClipboard(), address);
  });

  test("a starred peer is listed under Favorites", async () => {
    await click(app, "main.list button[title=Favorite]");
    await app.waitFor("return [...document.querySelectorAll('main.list button[aria-expanded]')].some((h) => h.textContent.includes('Favorites'))");
    assert.equal((await listContents(app))[0].title, "Favorites");
    await painted(app);
    screenshot(path.join(screenshots, "main.png"), await waitForWindow("127.0.0.1"));
  });

  test("a failing server shows the banner over the last good list, and it recovers", async () => {
    const before = await listContents(app);
    api.failing(true);
    await click(app, "button[title=Refresh]");
    const banner = await app.waitFor("return document.querySelector('.banner')?.textContent");
    assert.match(banner, /^Velmora API error \(500 Internal Server Error\)/);
    assert.deepEqual(await listContents(app), before);
    api.failing(false);
    await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
    await click(app, "button[title=Refresh]");
    await app.waitFor("return !document.querySelector('.banner')");
  });

  test("the sign-in and the favourites survive a restart; the token is never in the settings file", async () => {
    await quit();
    const stored = readFileSync(settingsFile, "utf8");
    assert.ok(!stored.includes(token), stored);
    const settings = JSON.parse(stored);
    assert.deepEqual(settings.credentials, { apiUrl: api.url });
    assert.equal(settings.favorites.length, 1);
    // The folder holds the settings alone: the web view keeps no data of its own there.
    assert.deepEqual(readdirSync(path.dirname(settingsFile)), ["settings.json"]);

    await launch();
    await app.waitFor("return document.querySelectorAll('main.list button[aria-expanded]').length > 0", { timeout: 15000 });
    assert.equal(await app.execute("return !!document.querySelector('form.auth-form')"), false);
    assert.equal((await listContents(app))[0].title, "Favorites");
  });

  test("signing out returns to the form with the URL kept and the token field empty", async () => {
    await click(app, "button[title='Sign out']");
    await app.waitFor("return !!document.querySelector('form.auth-form')");
    const fields = await app.execute(
      "return [...document.querySelectorAll('form.auth-form input')].map((field) => field.value)");
    assert.deepEqual(fields, [api.url, ""]);
    const settings = JSON.parse(readFileSync(settingsFile, "utf8"));
    assert.equal(settings.credentials, undefined);
    assert.equal(settings.favorites.length, 1);
  });
});
