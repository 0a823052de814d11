// Filter terms in the search of the real application: "os:linux is:offline"
// shows the demo account's Linux peers that are not connected, and the
// popup under the field completes a term from the keyboard.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp } from "./lib/session.mjs";
import { fill, signIn } from "./lib/page.mjs";
import { demoAccount, startMockApi } from "./lib/mock_api.mjs";
import { Key, press } from "./lib/keys.mjs";

const token = "vmp_e2e_search_filters_token";
// WebDriver's Tab key.
const TAB = "\uE004";
const demo = JSON.parse(readFileSync(demoAccount, "utf8"));
let api;
let session;
let app;

/** The names of the peers the list shows, each once, in the order first shown. */
const shownNames = () =>
  app.execute(`return [...new Set([...document.querySelectorAll('main.list .peer-row')]
    .map((row) => row.querySelector('.peer-text > div').textContent))];`);

/** The peers shown once the list holds `count` of them. */
async function shownWhen(count) {
  await app.waitFor(
    "return new Set([...document.querySelectorAll('main.list .peer-row')].map((row) => row.dataset.peerId)).size === arguments[0]",
    { timeout: 10000 },
    count,
  );
  return (await shownNames()).sort();
}

const searchValue = () => app.execute("return document.querySelector('input.search').value");
const options = () =>
  app.execute("return [...document.querySelectorAll('[role=listbox] [role=option]')].map((option) => option.textContent)");

describe("search filters", () => {
  before(async () => {
    api = await startMockApi({ token });
    session = await launchApp(mkdtempSync(path.join(tmpdir(), "velmora-data-")));
    app = session.app;
    await signIn(app, api.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length > 0", { timeout: 15000 });
  });

  after(async () => {
    await session?.quit();
    api?.stop();
  });

  test('"os:linux is:offline" shows the Linux peers that are not connected, and only them', async () => {
    const linux = demo.filter((peer) => (peer.os ?? "").toLowerCase().includes("linux"));
    const expected = linux.filter((peer) => !peer.connected).map((peer) => peer.name).sort();
    // Each term takes peers away that the other keeps.
    assert.ok(expected.length > 0 && expected.length < linux.length);
    assert.ok(expected.length < demo.filter((peer) => !peer.connected).length);

    await fill(app, "input.search", "os:linux is:offline");
    assert.deepEqual(await shownWhen(expected.length), expected);
    await fill(app, "input.search", "OS:LINUX -is:connected");
    assert.deepEqual(await shownWhen(expected.length), expected);
    await fill(app, "input.search", "");
    await shownWhen(demo.length);
  });

  test("the popup completes a term from the keys, and Escape closes it before it clears the search", async () => {
    await press(app, "/", "is:off");
    await app.waitFor("return document.querySelector('input.search').getAttribute('aria-expanded') === 'true'");
    assert.deepEqual(await options(), ["offline"]);
    await press(app, TAB);
    assert.equal(await searchValue(), "is:offline ");
    await shownWhen(demo.filter((peer) => !peer.connected).length);

    await press(app, "os:");
    await app.waitFor("return document.querySelectorAll('[role=listbox] [role=option]').length > 0");
    await press(app, Key.Escape);
    await app.waitFor("return !document.querySelector('[role=listbox]')");
    assert.equal(await searchValue(), "is:offline os:");
    await press(app, Key.Escape);
    assert.equal(await searchValue(), "");
  });
});
