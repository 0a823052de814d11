// Several accounts in the real application: two servers, and a second account
// on the first server's URL with a token of its own. Added (a duplicate
// refused), switched by the menu, the keys and the tray, renamed, restored
// after a restart and signed out of one at a time, with the keyring, the
// settings file and the kept lists looked at after each step.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, fill, signIn, text } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { NotificationService } from "./lib/notification_service.mjs";
import { chord, Key, press } from "./lib/keys.mjs";
import { TrayWatcher } from "./lib/tray_watcher.mjs";
import { waitForWindow, windowTitle } from "./lib/desktop.mjs";

const APPLICATION = "com.quendal.velmora-clients";
const homeToken = "vmp_e2e_accounts_home";
const workToken = "vmp_e2e_accounts_work";
const otherToken = "vmp_e2e_accounts_other";
const dataHome = mkdtempSync(path.join(tmpdir(), "velmora-data-"));
const cacheHome = mkdtempSync(path.join(tmpdir(), "velmora-cache-"));
const settingsFile = path.join(dataHome, APPLICATION, "settings.json");
const cacheFolder = path.join(cacheHome, APPLICATION);
const oneAccountFixture = new URL("./fixtures/one-account-settings.json", import.meta.url);

const home = [apiPeer("p-web", "web-1", true, "100.64.0.11"), apiPeer("p-db", "db-7", true, "100.64.0.12")];
const work = (connected = true) => [apiPeer("p-api", "api-1", connected, "100.64.1.11")];
const other = [apiPeer("p-db", "db-7", false, "100.65.0.7"), apiPeer("p-cache", "cache-1", true, "100.65.0.8")];

let first;
let second;
let notifications;
let watcher;
let session;
let app;

async function launch() {
  session = await launchApp(dataHome, { XDG_CACHE_HOME: cacheHome });
  app = session.app;
}

async function quit() {
  await session?.quit();
  session = app = undefined;
}

const settings = () => JSON.parse(readFileSync(settingsFile, "utf8"));
const rowIds = () =>
  app.execute(
    "return [...new Set([...document.querySelectorAll('main.list .peer-row')].map((row) => row.dataset.peerId))].sort();",
  );
const title = () => text(app, "button.app-title");

/** Waits until the list shows exactly these peer ids. */
async function showing(ids) {
  const expected = JSON.stringify([...ids].sort());
  try {
    await app.waitFor(
      // A favourite has a second row in Favorites: each id once.
      `return JSON.stringify([...new Set([...document.querySelectorAll('main.list .peer-row')].map((row) => row.dataset.peerId))].sort()) === arguments[0]`,
      { timeout: 15000 },
      expected,
    );
  } catch (error) {
    const shown = await app.execute("return document.querySelector('.shell')?.innerText");
    throw new Error(`the list never showed ${expected}: ${shown}`, { cause: error });
  }
}

/** Waits until the settings file, read as JSON, passes `check`. */
async function fileWhere(check, what) {
  let stored;
  for (let i = 0; i < 100; i++) {
    try {
      stored = settings();
      if (check(stored)) return stored;
    } catch {
      // Caught mid-write.
    }
    await sleep(100);
  }
  throw new Error(`the settings file never ${what}: ${JSON.stringify(stored)}`);
}

/** The tokens the keyring holds for the app at the URL, and that of the item with the given account attribute. */
function keyring(apiUrl) {
  const search = (...attributes) => {
    try {
      return execFileSync("secret-tool", ["search", "--all", "application", APPLICATION, "api_url", apiUrl, ...attributes], {
        encoding: "utf8",
        stdio: ["ignore", "pipe", "ignore"],
      });
    } catch {
      return "";
    }
  };
  const secrets = (output) => [...output.matchAll(/^secret = (.*)$/gm)].map((match) => match[1]).sort();
  return { all: secrets(search()), account: (id) => secrets(search("account", id)) };
}

async function chooseInMenu(label) {
  await click(app, "button.app-title");
  await app.waitFor("return !!document.querySelector('[role=menu]')");
  await app.execute(
    `const item = [...document.querySelectorAll('[role=menu] button')].find((b) => b.querySelector('.account-name')?.textContent === arguments[0] || b.textContent === arguments[0]);
     if (!item) throw new Error('no menu item ' + arguments[0]);
     item.click();
     return null;`,
    label,
  );
}

async function addAccount(url, token) {
  await chooseInMenu("Add account…");
  await signIn(app, url, token);
}

describe("Several accounts", () => {
  before(async () => {
    notifications = await NotificationService.start();
    watcher = await TrayWatcher.start();
    first = await startAccountServer(homeToken, home);
    first.account(workToken, work());
    second = await startAccountServer(otherToken, other);
    await launch();
    await signIn(app, first.url, homeToken);
    await showing(["p-web", "p-db"]);
  });

  after(async () => {
    await quit();
    first?.stop();
    second?.stop();
    notifications?.stop();
    await watcher?.quit();
  });

  test("with one account the file is byte for byte what a version without accounts wrote", async () => {
    await click(app, '.peer-row[data-peer-id="p-db"] button[title=Favorite]');
    await fileWhere((stored) => stored.favorites?.length === 1, "held the favourite");
    const expected = readFileSync(oneAccountFixture, "utf8").trimEnd().replace("{API_URL}", first.url);
    assert.equal(readFileSync(settingsFile, "utf8"), expected);
    assert.equal(await title(), "127.0.0.1");
    assert.deepEqual(keyring(first.url).all, [homeToken]);
  });

  test("the server's name is a button that looks as the plain title did", async () => {
    // A plain title beside it, whose computed style the button's must match.
    const differences = await app.execute(`
      const button = document.querySelector('button.app-title');
      const plain = document.createElement('div');
      plain.className = 'app-title';
      plain.textContent = button.textContent;
      button.parentElement.insertBefore(plain, button);
      const a = getComputedStyle(button);
      const b = getComputedStyle(plain);
      const differences = [...a]
        .filter((property) => a.getPropertyValue(property) !== b.getPropertyValue(property))
        .map((property) => property + ': ' + a.getPropertyValue(property) + ' / ' + b.getPropertyValue(property));
      plain.remove();
      return differences;`);
    assert.deepEqual(differences, []);
    const accessible = await app.execute(`
      const button = document.querySelector('button.app-title');
      return [button.getAttribute('aria-haspopup'), document.getElementById(button.getAttribute('aria-describedby')).textContent];`);
    assert.deepEqual(accessible, ["menu", "Accounts"]);
  });

  test("a second account on the same URL gets its own keyring item and is shown", async () => {
    await addAccount(first.url, workToken);
    await showing(["p-api"]);
    const stored = await fileWhere((s) => s.accounts?.list?.length === 2, "listed two accounts");
    assert.deepEqual(stored.credentials, { apiUrl: first.url });
    assert.deepEqual(stored.favorites, ["p-db"], "the first account's favourites stay at the top");
    assert.deepEqual(stored.accounts, {
      active: "2",
      list: [
        { id: "1", apiUrl: first.url },
        { id: "2", apiUrl: first.url, keyed: true, favorites: [], watched: [] },
      ],
    });
    // Two items at one URL, each found alone; the further one by its account attribute.
    assert.deepEqual(keyring(first.url).all, [homeToken, workToken].sort());
    assert.deepEqual(keyring(first.url).account("2"), [workToken]);
    assert.equal(await title(), "127.0.0.1 (2) ▾");
    // A star in one account never shows on the other's peer of the same id.
    assert.equal(await app.execute("return document.querySelectorAll('button[title=Unfavorite]').length"), 0);
  });

  test("a duplicate account is refused: the first one's URL spelt with a trailing slash and spaces, and its token", async () => {
    await addAccount(`  ${first.url}/ `, homeToken);
    const error = await app.waitFor("return document.querySelector('form.auth-form .error')?.textContent");
    assert.equal(error, "You are already signed in to this account.");
    await click(app, "form.auth-form button.secondary");
    await showing(["p-api"]);
    assert.equal(settings().accounts.list.length, 2);
    assert.deepEqual(keyring(first.url).all, [homeToken, workToken].sort());
  });

  test("rename names the account in the top bar, the window title and the file", async () => {
    await chooseInMenu("Rename…");
    await app.waitFor("return !!document.querySelector('[role=dialog] input')");
    await fill(app, "[role=dialog] input", "Work");
    await app.execute("document.querySelector('[role=dialog] button[type=submit]').click(); return null;");
    await app.waitFor("return document.querySelector('button.app-title').textContent === 'Work ▾'");
    const id = await waitForWindow("^Work$");
    assert.equal(windowTitle(id), "Work");
    await fileWhere((s) => s.accounts.list[1].name === "Work", "held the name");
  });

  test("an account on another server, then switches by the menu and by Ctrl+1 … Ctrl+3", async () => {
    await addAccount(second.url, otherToken);
    await showing(["p-db", "p-cache"]);
    assert.deepEqual(keyring(second.url).all, [otherToken]);
    await fileWhere((s) => s.credentials.apiUrl === second.url && s.accounts.active === "3", "named the third account");

    await chooseInMenu("Work");
    await showing(["p-api"]);
    await fileWhere((s) => s.credentials.apiUrl === first.url && s.accounts.active === "2", "named Work active");
    // The search text stays with a switch.
    await fill(app, "input.search", "web");
    await chord(app, Key.Control, "1");
    await showing(["p-web"]);
    assert.equal(await app.execute("return document.querySelector('input.search').value"), "web");
    await fill(app, "input.search", "");
    await app.execute("document.activeElement.blur(); return null;");
    await chord(app, Key.Control, "3");
    await showing(["p-db", "p-cache"]);
    // The first account's star on db-7 does not show on the other server's db-7, which has the same id.
    assert.equal(await app.execute("return document.querySelectorAll('button[title=Unfavorite]').length"), 0);
  });

  test("the tray lists the accounts as radio items after the favourites, and choosing one switches", async () => {
    const pid = await (async () => {
      for (let i = 0; i < 100; i++) {
        const items = await watcher.send("items");
        if (items.length > 0) return items.at(-1).pid;
        await sleep(100);
      }
      throw new Error("no tray item");
    })();
    const item = `pid=${pid}`;
    const layout = () => watcher.send(`layout ${item}`);
    // The native side isolates each outside text in U+2068 … U+2069.
    const radioStates = (entries) =>
      entries.filter((entry) => entry["toggle-type"] === "radio").map((entry) => [entry.label, entry["toggle-state"]]);
    /** Waits until the radio items read `expected`; gives back the whole menu. */
    const radiosReading = async (expected) => {
      let entries = [];
      for (let i = 0; i < 100; i++) {
        entries = await layout();
        if (JSON.stringify(radioStates(entries)) === JSON.stringify(expected)) return entries;
        await sleep(100);
      }
      assert.deepEqual(radioStates(entries), expected);
      return entries;
    };
    // Both servers are at 127.0.0.1: the later one goes by its number.
    const entries = await radiosReading([
      ["\u2068127.0.0.1\u2069", 0],
      ["\u2068Work\u2069", 0],
      ["\u2068127.0.0.1 (2)\u2069", 1],
    ]);
    // After the count line and the favourites, right before the separator and the fixed items.
    const first = entries.findIndex((entry) => entry["toggle-type"] === "radio");
    assert.match(entries[0].label, / of \d+ connected$/);
    assert.ok(first > 0);
    assert.deepEqual(
      entries.slice(first + 3).map((entry) => (entry.type === "separator" ? "---" : entry.label)),
      ["---", "Start at login", "Show", "Quit"],
    );
    assert.ok(entries.slice(0, first).every((entry) => entry["toggle-type"] === ""));

    await watcher.send(`click-id ${item} ${entries[first + 1].id}`);
    await showing(["p-api"]);
    assert.equal(await title(), "Work ▾");
    // The mark follows the page's next summary.
    await radiosReading([
      ["\u2068127.0.0.1\u2069", 0],
      ["\u2068Work\u2069", 1],
      ["\u2068127.0.0.1 (2)\u2069", 0],
    ]);
  });

  test("each account keeps its own kept list: today's file for the first at a URL, one of its own for the next", async () => {
    let files = [];
    for (let i = 0; i < 100; i++) {
      files = existsSync(cacheFolder) ? readdirSync(cacheFolder).filter((name) => name.endsWith(".json")) : [];
      if (files.length === 3) break;
      await sleep(100);
    }
    const kept = files.map((name) => JSON.parse(readFileSync(path.join(cacheFolder, name), "utf8")));
    const ids = (list) => list.peers.map((p) => p.id).sort().join(",");
    assert.deepEqual(kept.map(ids).sort(), ["p-api", "p-cache,p-db", "p-db,p-web"]);
  });

  test("watched peers of an account not shown are refreshed, and their notification names the account", async () => {
    // Watch api-1 in Work, then show the first account.
    await chord(app, Key.Control, "2");
    await showing(["p-api"]);
    await app.execute("document.querySelector('.peer-row[data-peer-id=\"p-api\"]').focus(); return null;");
    await press(app, "w");
    await fileWhere((s) => s.accounts.list[1].watched?.[0] === "p-api", "held the watched peer");
    await chord(app, Key.Control, "1");
    await showing(["p-web", "p-db"]);
    first.account(workToken, work(false));
    const [notification] = await notifications.waitFor(1, 45000);
    assert.equal(notification.summary, "\u2068api-1\u2069 disconnected · Work");
    // The account shown is still the first one.
    assert.deepEqual(await rowIds(), ["p-db", "p-web"]);
  });

  test("the All accounts view answers one search across both servers, and the choice is kept", async () => {
    await chooseInMenu("All accounts");
    await showing(["1/p-web", "1/p-db", "2/p-api", "3/p-db", "3/p-cache"]);
    assert.equal(await title(), "All accounts ▾");
    const headings = await app.execute(
      "return [...document.querySelectorAll('.section-header.account .section-title')].map((t) => t.textContent)",
    );
    assert.deepEqual(headings, ["127.0.0.1", "Work", "127.0.0.1 (2)"]);
    await fill(app, "input.search", "db-7");
    await showing(["1/p-db", "3/p-db"]);
    assert.equal(windowTitle(await waitForWindow("^All accounts$")), "All accounts");
    await fileWhere((s) => s.accounts.view === "all" && s.accounts.active === "1", "kept the view");
    await fill(app, "input.search", "");
  });

  test("a restart restores the accounts, their names, the view and the active one", async () => {
    await quit();
    await launch();
    await showing(["1/p-web", "1/p-db", "2/p-api", "3/p-db", "3/p-cache"]);
    await chord(app, Key.Control, "1");
    await showing(["p-web", "p-db"]);
    assert.equal(await title(), "127.0.0.1 ▾");
    await click(app, "button.app-title");
    const names = await app.execute("return [...document.querySelectorAll('[role=menu] [data-account-id] .account-name')].map((n) => n.textContent)");
    assert.deepEqual(names, ["127.0.0.1", "Work", "127.0.0.1 (2)"]);
    await press(app, Key.Escape);
  });

  test("signing out of one account leaves the others, and its keyring item and kept list go", async () => {
    await chooseInMenu("Work");
    await showing(["p-api"]);
    await click(app, "button[title='Sign out']");
    await showing(["p-db", "p-cache"]);
    assert.deepEqual(keyring(first.url).all, [homeToken]);
    assert.deepEqual(keyring(first.url).account("2"), []);
    const stored = await fileWhere((s) => s.accounts?.list?.length === 2, "listed two accounts");
    assert.deepEqual(stored.accounts.list.map((entry) => entry.id), ["1", "3"]);
    assert.deepEqual(stored.favorites, ["p-db"]);
    let files = [];
    for (let i = 0; i < 50; i++) {
      files = readdirSync(cacheFolder).filter((name) => name.endsWith(".json"));
      if (files.length === 2) break;
      await sleep(100);
    }
    assert.equal(files.length, 2);
  });

  test("signing out of every account ends at the form, and the file is one account's again on the way", async () => {
    await click(app, "button[title='Sign out']");
    await showing(["p-web", "p-db"]);
    const one = await fileWhere((s) => !("accounts" in s), "dropped the accounts");
    assert.deepEqual(one, { credentials: { apiUrl: first.url }, favorites: ["p-db"] });
    assert.deepEqual(keyring(second.url).all, []);

    await click(app, "button[title='Sign out']");
    await app.waitFor("return !!document.querySelector('form.auth-form')");
    const last = await fileWhere((s) => !("credentials" in s), "dropped the credentials");
    // Signed out of the last account: its favourites stay for the next sign-in.
    assert.deepEqual(last, { favorites: ["p-db"] });
    assert.deepEqual(keyring(first.url).all, []);
  });
});
