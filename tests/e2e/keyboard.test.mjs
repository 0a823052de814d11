// Keyboard browsing, the copy menu and the peer details card in the real
// application, with real key presses and mouse clicks.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary, buildDir, readClipboard, screenshot, waitForWindow } from "./lib/desktop.mjs";
import { painted, signIn } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";
import { chord, clickWith, findElement, hover, Key, press, sendKeys } from "./lib/keys.mjs";

const token = "vmp_e2e_keyboard_token";
const screenshots = path.join(buildDir, "screenshots");
let api;
let driver;
let app;

async function waitForClipboard(expected) {
  for (let i = 0; i < 30 && readClipboard() !== expected; i++) await sleep(100);
  return readClipboard();
}

/** What has the focus: "search", "row:<name>", "header:<title>" or the tag name. */
function focused() {
  return app.execute(`
    const active = document.activeElement;
    if (active.matches('input.search')) return 'search';
    if (active.matches('.peer-row')) return 'row:' + active.querySelector('.peer-text > div').textContent;
    if (active.matches('button[aria-expanded]')) return 'header:' + active.children[1].textContent;
    return active.tagName;`);
}

/** Name and address of each drawn row, top to bottom. */
function rows() {
  return app.execute(`return [...document.querySelectorAll('main.list .peer-row')].map((row) => ({
    name: row.querySelector('.peer-text > div').textContent,
    ip: row.querySelector('button[title^="Copy "]')?.title.slice(5) ?? null,
    section: row.closest('[data-section-id]').dataset.sectionId,
  }));`);
}

describe("keyboard browsing, the copy menu and the details card", () => {
  before(async () => {
    api = await startMockApi({ token });
    mkdirSync(screenshots, { recursive: true });
    driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-data-")) });
    app = await driver.launch(automationBinary);
    await app.waitFor("return document.readyState === 'complete'");
    await signIn(app, api.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length > 0", { timeout: 15000 });
  });

  after(async () => {
    await app?.close();
    await driver?.stop();
    api?.stop();
  });

  test('"/" goes to the search field, and typing there filters the list', async () => {
    const all = (await rows()).length;
    await press(app, "/");
    assert.equal(await focused(), "search");
    await press(app, "lap");
    assert.equal(await app.execute("return document.querySelector('input.search').value"), "lap");
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length < arguments[0]", {}, all);
    const shown = await rows();
    assert.ok(shown.length > 1 && shown.every((row) => /lap/i.test(row.name)), JSON.stringify(shown));
  });

  test("Down, Down, Enter from the search field copies the second row's address", async () => {
    const [first, second] = await rows();
    // Both rows stand in the first section, so no header lies between them.
    assert.equal(first.section, second.section);
    await press(app, Key.ArrowDown);
    assert.equal(await focused(), `row:${first.name}`);
    await press(app, Key.ArrowDown, Key.Enter);
    assert.equal(await focused(), `row:${second.name}`);
    await app.waitFor("return document.activeElement.querySelector('button[title=\"Copied!\"]') !== null");
    assert.equal(await waitForClipboard(second.ip), second.ip);
    const ring = await app.execute("return getComputedStyle(document.activeElement).outlineColor");
    assert.equal(ring, "rgb(43, 182, 115)");
  });

  test("a focused row shows its details at once", async () => {
    const card = await app.waitFor("return document.querySelector('[role=tooltip]')?.innerText");
    assert.match(card, /DNS name\s+\S+\.mesh\.example/);
    assert.match(card, /Last seen\s+(just now|.+ ago)/);
    await painted(app);
    screenshot(path.join(screenshots, "keyboard-focus.png"), await waitForWindow("127.0.0.1"));
  });

  test("Escape clears the search, a second Escape leaves the field", async () => {
    await press(app, "/");
    await press(app, Key.Escape);
    assert.equal(await app.execute("return document.querySelector('input.search').value"), "");
    assert.equal(await focused(), "search");
    await press(app, Key.Escape);
    assert.notEqual(await focused(), "search");
  });

  test('"s" on a focused row stars it; keys typed into the search stay there', async () => {
    const search = await findElement(app, "input.search");
    await sendKeys(app, search, "anna/s");
    assert.equal(await app.execute("return document.querySelector('input.search').value"), "anna/s");
    await press(app, Key.Escape);
    await press(app, Key.ArrowDown);
    const [first] = await rows();
    assert.equal(await focused(), `row:${first.name}`);
    await press(app, "s");
    await app.waitFor("return !!document.querySelector('[data-section-id=__favorites__] .peer-row')");
    assert.equal(await focused(), `row:${first.name}`);
    // And off again: back to no Favorites section.
    await press(app, "s");
    await app.waitFor("return !document.querySelector('[data-section-id=__favorites__]')");
  });

  test("the copy menu copies the DNS name, with the row's check mark", async () => {
    const dns = "anna-laptop.mesh.example";
    await app.execute(`
      [...document.querySelectorAll('main.list .peer-row')]
        .find((row) => row.querySelector('.peer-text > div').textContent === 'anna-laptop').id = 'menu-target';
      return null;`);
    await clickWith(app, await findElement(app, "#menu-target .peer-text"), 2);
    await app.waitFor("return !!document.querySelector('[role=menu]')");
    const items = await app.execute(`return [...document.querySelectorAll('[role=menu] button')]
      .map((b) => [b.getAttribute('aria-label') ?? b.textContent, b.disabled])`);
    // Whether this desktop has a terminal is not the test's to decide.
    const noTerminal = (await app.invoke("find_terminal")).value === null;
    assert.deepEqual(items, [
      ["Copy IPv4", false],
      ["Copy IPv6", false],
      ["Copy DNS name", false],
      ["Copy host name", false],
      ["Copy SSH command", false],
      ["Open SSH in a terminal", noTerminal],
      ["Open in browser", false],
      ["Note…", false],
      ["Watch", false],
    ]);
    const inside = await app.execute(`
      const r = document.querySelector('[role=menu]').getBoundingClientRect();
      return r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;`);
    assert.ok(inside, "the menu stays inside the window");
    await painted(app);
    screenshot(path.join(screenshots, "copy-menu.png"), await waitForWindow("127.0.0.1"));

    await clickWith(app, await findElement(app, "[role=menu] button:nth-child(3)"));
    await app.waitFor("return !document.querySelector('[role=menu]')");
    await app.waitFor("return !!document.querySelector('#menu-target button[title=\"Copied!\"]')");
    assert.equal(await waitForClipboard(dns), dns);
  });

  test("Shift+F10 on a focused row opens the menu; Escape closes it", async () => {
    await app.execute("document.getElementById('menu-target').focus(); return null;");
    await chord(app, Key.Shift, Key.F10);
    const item = await app.waitFor(
      "return document.activeElement.closest('[role=menu]') && document.activeElement.textContent");
    assert.equal(item, "Copy IPv4");
    await press(app, Key.ArrowDown, Key.ArrowDown);
    assert.equal(await app.execute("return document.activeElement.textContent"), "Copy DNS name");
    await painted(app);
    screenshot(path.join(screenshots, "copy-menu-keyboard.png"), await waitForWindow("127.0.0.1"));
    await press(app, Key.Escape);
    await app.waitFor("return !document.querySelector('[role=menu]')");
    assert.equal(await focused(), "row:anna-laptop");
  });

  test("walking down past the visible rows scrolls the list, and the card stays by the focused row", async () => {
    await press(app, ...Array(15).fill(Key.ArrowDown));
    const place = await app.waitFor(`
      const card = document.querySelector('[role=tooltip]');
      const list = document.querySelector('main.list');
      const name = document.activeElement.querySelector('.peer-text > div')?.textContent;
      if (!card || list.scrollTop === 0 || card.querySelector('.peer-details-name').textContent !== name) return null;
      const row = document.activeElement.getBoundingClientRect();
      const box = card.getBoundingClientRect();
      return { name, below: box.top - row.bottom, above: row.top - box.bottom };`);
    // Next to its row: just under it, or just over it near the bottom of the window.
    assert.ok((place.below >= -8 && place.below <= 8) || (place.above >= -8 && place.above <= 8), JSON.stringify(place));
    await painted(app);
    screenshot(path.join(screenshots, "keyboard-scrolled.png"), await waitForWindow("127.0.0.1"));
  });

  test("resting the mouse on a row shows its details card", async () => {
    await app.execute(`document.activeElement.blur();
      document.getElementById('menu-target').id = '';
      document.querySelector('main.list').scrollTop = 0;
      return null;`);
    const target = await app.execute(`
      const row = document.querySelectorAll('main.list .peer-row')[2];
      row.id = 'hover-target';
      return row.querySelector('.peer-text > div').textContent;`);
    await hover(app, await findElement(app, "#hover-target .peer-text"));
    const card = await app.waitFor("return document.querySelector('[role=tooltip]')?.innerText");
    assert.ok(card.startsWith(target), card);
    assert.match(card, /IPv4\s+100\.92\.0\.\d+/);
    await painted(app);
    screenshot(path.join(screenshots, "peer-details.png"), await waitForWindow("127.0.0.1"));
    await hover(app, await findElement(app, "input.search"));
    await app.waitFor("return !document.querySelector('[role=tooltip]')");
  });

  test("Ctrl+R and F5 refresh the list as the refresh button does, without reloading the page", async () => {
    await app.execute("window.notReloaded = true; return null;");
    api.failing(true);
    await chord(app, Key.Control, "r");
    const banner = await app.waitFor("return document.querySelector('.banner')?.textContent");
    assert.match(banner, /^Velmora API error \(500/);
    assert.equal(await app.execute("return document.querySelectorAll('main.list .peer-row').length > 0"), true);
    api.failing(false);
    await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
    await press(app, Key.F5);
    await app.waitFor("return !document.querySelector('.banner')");
    assert.equal(await app.execute("return window.notReloaded === true"), true);
  });
});
