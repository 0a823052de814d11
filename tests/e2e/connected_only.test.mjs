// "Connected only" in the real application: the toggle hides the peers that
// are not connected, the choice outlasts a restart in the settings file, and
// the "c" key turns it off again.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, listContents, signIn, text } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";
import { Key, press } from "./lib/keys.mjs";

const token = "vmp_e2e_connected_only_token";
const dataHome = mkdtempSync(path.join(tmpdir(), "velmora-data-"));
const settingsFile = path.join(dataHome, "com.quendal.velmora-clients", "settings.json");
const toggle = ".toolbar .fold-actions button[aria-pressed]";
let api;
let session;
let app;
// The rows shown before the toggle was first pressed.
let everyRow;

async function launch() {
  session = await launchApp(dataHome);
  app = session.app;
}

async function quit() {
  await session?.quit();
  session = app = undefined;
}

/** Resolves once a refresh has been applied: the top bar then shows its time. */
function listed() {
  return app.waitFor(
    "return document.querySelectorAll('main.list .peer-row').length > 0 && document.querySelector('.app-sub').textContent.includes(' · ')",
    { timeout: 15000 },
  );
}

/** Each drawn row, top to bottom: its peer, its section and whether it says it is connected. */
function rows() {
  return app.execute(`return [...document.querySelectorAll('main.list .peer-row')].map((row) => {
    const name = row.querySelector('.peer-text > div').textContent;
    return {
      id: row.dataset.peerId,
      section: row.closest('[data-section-id]').dataset.sectionId,
      connected: row.getAttribute('aria-label').startsWith(name + ', connected, '),
    };
  });`);
}

const pressed = () => app.execute("return document.querySelector(arguments[0]).getAttribute('aria-pressed')", toggle);

/** The counts of the top bar, without the time of the last refresh, which a timed refresh may change. */
const counts = async () => (await text(app, ".app-sub")).split(" · ")[0];

/** The settings file once `check` holds for its members: the page saves without waiting. */
async function settingsWhere(check, what) {
  let raw = null;
  for (let i = 0; i < 100; i++) {
    raw = existsSync(settingsFile) ? readFileSync(settingsFile, "utf8") : null;
    try {
      if (raw !== null && check(JSON.parse(raw))) return raw;
    } catch {
      // Caught between the truncation and the write.
    }
    await sleep(100);
  }
  throw new Error(`the settings file never ${what}: ${raw}`);
}

describe("Connected only", () => {
  before(async () => {
    api = await startMockApi({ token });
    await launch();
    await signIn(app, api.url, token);
    await listed();
  });

  after(async () => {
    await quit();
    api?.stop();
  });

  test("is off at first: disconnected peers are listed and nothing about it is stored", async () => {
    assert.equal(await pressed(), "false");
    assert.equal(await text(app, toggle), "Connected only");
    everyRow = await rows();
    assert.ok(everyRow.some((row) => !row.connected) && everyRow.some((row) => row.connected), JSON.stringify(everyRow));
    const stored = JSON.parse(await settingsWhere((settings) => settings.credentials !== undefined, "held the sign-in"));
    assert.equal("connectedOnly" in stored, false, JSON.stringify(stored));
  });

  test("pressing the toggle leaves only the connected rows; the top bar still counts every peer", async () => {
    const before = await counts();
    await click(app, toggle);
    await app.waitFor("return document.querySelector(arguments[0]).getAttribute('aria-pressed') === 'true'", {}, toggle);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length < arguments[0]", {}, everyRow.length);
    assert.deepEqual(await rows(), everyRow.filter((row) => row.connected));
    for (const section of await listContents(app)) {
      assert.equal(section.badge, `${section.rows.length}/${section.rows.length}`, JSON.stringify(section));
    }
    assert.equal(await counts(), before);
    await settingsWhere((settings) => settings.connectedOnly === true, "held connectedOnly true");
  });

  test("the choice survives a restart and is in the settings file", async () => {
    await quit();
    assert.match(readFileSync(settingsFile, "utf8"), /"connectedOnly": true/);

    await launch();
    await listed();
    assert.equal(await app.execute("return !!document.querySelector('form.auth-form')"), false);
    assert.equal(await pressed(), "true");
    assert.deepEqual(await rows(), everyRow.filter((row) => row.connected));
  });

  test('"c" typed into the search stays there; pressed elsewhere it shows every peer again', async () => {
    await press(app, "/", "c");
    assert.equal(await app.execute("return document.querySelector('input.search').value"), "c");
    assert.equal(await pressed(), "true");
    // The first Escape clears the search, the second leaves the field.
    await press(app, Key.Escape, Key.Escape);
    assert.equal(await app.execute("return document.activeElement === document.querySelector('input.search')"), false);

    await press(app, "c");
    await app.waitFor("return document.querySelector(arguments[0]).getAttribute('aria-pressed') === 'false'", {}, toggle);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === arguments[0]", {}, everyRow.length);
    assert.deepEqual(await rows(), everyRow);
    await settingsWhere((settings) => settings.connectedOnly === false, "held connectedOnly false");
  });
});
