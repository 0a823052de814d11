// The last known list in the real application: kept privately in the cache
// folder while the server answers, shown with its age after a restart with
// the server down, replaced by the first good answer, and gone at sign-out.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, statSync, utimesSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, painted, signIn, text } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { buildDir, screenshot, waitForWindow } from "./lib/desktop.mjs";

const token = "vmp_e2e_kept_list_token";
const dataHome = mkdtempSync(path.join(tmpdir(), "velmora-data-"));
const cacheHome = mkdtempSync(path.join(tmpdir(), "velmora-cache-"));
const cacheFolder = path.join(cacheHome, "com.quendal.velmora-clients");
const screenshots = path.join(buildDir, "screenshots");
const ops = { id: "g-ops", name: "Ops" };
const account = [
  apiPeer("p-web", "web-1", true, "100.64.0.11", [ops]),
  apiPeer("p-db", "db-1", true, "100.64.0.12", [ops]),
  apiPeer("p-backup", "backup", false, "100.64.0.13", [ops]),
  apiPeer("p-laptop", "anna-laptop", true, "100.64.0.21"),
  apiPeer("p-kiosk", "lobby-kiosk", false, "100.64.0.22"),
];
let server;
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

const rowIds = () =>
  app.execute("return [...document.querySelectorAll('main.list .peer-row')].map((row) => row.dataset.peerId).sort();");
const keptFiles = () => (existsSync(cacheFolder) ? readdirSync(cacheFolder) : []);

/** The one kept file once `check` holds for its contents. */
async function keptFileWhere(check, what) {
  let contents = null;
  for (let i = 0; i < 100; i++) {
    const [name] = keptFiles();
    try {
      contents = name ? JSON.parse(readFileSync(path.join(cacheFolder, name), "utf8")) : null;
      if (contents && check(contents)) return path.join(cacheFolder, name);
    } catch {
      // Caught mid-write.
    }
    await sleep(100);
  }
  throw new Error(`the kept list never ${what}: ${JSON.stringify(contents)}`);
}

describe("The last known list", () => {
  before(async () => {
    server = await startAccountServer(token, account);
    await launch();
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 5", { timeout: 15000 });
  });

  after(async () => {
    await quit();
    server?.stop();
  });

  test("is kept in a private file of the cache folder, with the URL and the peers and without the token", async () => {
    const file = await keptFileWhere((kept) => kept.peers?.length === 5, "held the five peers");
    assert.equal(keptFiles().length, 1);
    assert.match(path.basename(file), /^peers-[0-9a-f]{64}\.json$/);
    assert.equal(statSync(cacheFolder).mode & 0o777, 0o700);
    assert.equal(statSync(file).mode & 0o777, 0o600);
    const raw = readFileSync(file, "utf8");
    assert.equal(JSON.parse(raw).apiUrl, server.url);
    assert.equal(raw.includes(token), false, "the token is never kept");
  });

  test("an unchanged answer leaves the file's contents as they were", async () => {
    const [name] = keptFiles();
    const before = statSync(path.join(cacheFolder, name)).ino;
    await click(app, "button[title=Refresh]");
    await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
    await sleep(500);
    assert.equal(statSync(path.join(cacheFolder, name)).ino, before, "the file was not replaced");
  });

  test("after a restart with the server down it shows under the banner with its age", async () => {
    await quit();
    await server.pause();
    // Kept 12 minutes ago: the age comes from the file's time.
    const keptAt = new Date(Date.now() - 12 * 60 * 1000);
    utimesSync(path.join(cacheFolder, keptFiles()[0]), keptAt, keptAt);
    await launch();
    await app.waitFor("return !!document.querySelector('.kept-list')", { timeout: 15000 });
    // The banner's text is the failure's, as without a kept list.
    assert.equal(await text(app, ".banner"), `error sending request for url (${server.url}/api/peers)`);
    assert.deepEqual(await rowIds(), account.map((peer) => peer.id).sort());
    const clock = await app.execute(
      "return new Date(arguments[0]).toLocaleTimeString(undefined, { hour: 'numeric', minute: '2-digit' })",
      keptAt.getTime(),
    );
    assert.equal(await text(app, ".kept-list"), `List from ${clock}, 12 minutes ago`);
    // The line sits right below the banner and the hint under it.
    assert.equal(
      await app.execute(
        "const next = document.querySelector('.banner').nextElementSibling; return (next.classList.contains('failure-hint') ? next.nextElementSibling : next).className",
      ),
      "kept-list",
    );
    mkdirSync(screenshots, { recursive: true });
    await painted(app);
    screenshot(path.join(screenshots, "kept-list.png"), await waitForWindow("Velmora Clients"));
  });

  test("the first good answer replaces it and removes the line", async () => {
    await server.resume();
    server.peers = account.slice(0, 2);
    await click(app, "button[title=Refresh]");
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2", { timeout: 15000 });
    assert.equal(await app.execute("return document.querySelector('.kept-list')"), null);
    assert.equal(await app.execute("return document.querySelector('.banner')"), null);
    await keptFileWhere((kept) => kept.peers?.length === 2, "held the new list");
  });

  test("sign-out deletes it", async () => {
    await click(app, "button[title='Sign out']");
    await app.waitFor("return !!document.querySelector('form.auth-form')");
    for (let i = 0; i < 50 && keptFiles().length > 0; i++) await sleep(100);
    assert.deepEqual(keptFiles(), []);
  });
});
