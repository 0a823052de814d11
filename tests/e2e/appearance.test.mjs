// The light theme in the real application, with the desktop portal's setting
// faked on the session bus as an older portal gives it (Read only, the value
// in two variants): dark until "Follow the desktop" is chosen, then light,
// following the portal's changes; and every text of the list, the top bar,
// the forms, the banner, the menus and the notice against the colour it is
// drawn on, from the computed styles.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { DesktopPortal } from "./lib/desktop_portal.mjs";
import { chord, Key, press } from "./lib/keys.mjs";

const token = "vmp_e2e_appearance_token";
const scratch = mkdtempSync(path.join(tmpdir(), "velmora-appearance-"));
const dataHome = path.join(scratch, "data");
// No handler of http links: "Open in browser" fails, and its notice shows.
const configHome = path.join(scratch, "config");
const settingsFile = path.join(dataHome, "com.quendal.velmora-clients", "settings.json");

const web = { ...apiPeer("p-web", "web-1", true, "100.64.0.11"), dns_label: "web-1.velmora.test" };
const db = { ...apiPeer("p-db", "db-1", false, "100.64.0.12", [{ id: "g-ops", name: "Ops" }]), dns_label: "db-1.velmora.test" };
let portal;
let server;
let session;
let app;

/**
 * Every shortfall on screen now: each visible text below 4.5:1 against the
 * colour it is drawn on (its own and its ancestors' backgrounds composed),
 * and the dots, the stars and the focused element's ring below 3:1.
 * Disabled controls are left out, as the guideline leaves them out.
 */
const shortfalls = () =>
  app.execute(String.raw`
    const rgba = (text) => {
      const parts = text.match(/rgba?\(([^)]*)\)/)?.[1].split(/[\s,\/]+/).filter(Boolean).map(Number);
      return parts ? [parts[0], parts[1], parts[2], parts[3] ?? 1] : null;
    };
    const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
    const luminance = (color) => {
      const [r, g, b] = color.slice(0, 3).map((v) => (v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const ratio = (a, b) => {
      const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
      return (hi + 0.05) / (lo + 0.05);
    };
    const problems = [];
    const name = (element) => element.tagName.toLowerCase() + (element.className ? "." + String(element.className).trim().split(/\s+/).join(".") : "");
    /** The colour behind the element, or null when a background image makes it unknowable. */
    const behind = (element) => {
      const layers = [];
      for (let e = element; e; e = e.parentElement) {
        const style = getComputedStyle(e);
        if (style.backgroundImage !== "none") {
          problems.push(name(e) + ": a background image, against which no contrast can be told");
          return null;
        }
        const color = rgba(style.backgroundColor);
        if (color && color[3] > 0) {
          layers.push(color);
          if (color[3] === 1) break;
        }
      }
      return layers.reverse().reduce((under, layer) => over(layer, under), [255, 255, 255, 1]);
    };
    const check = (element, color, least, what) => {
      const background = behind(element);
      if (!background) return;
      const value = ratio(over(rgba(color), background), background);
      if (value < least) problems.push(what + " " + value.toFixed(2) + ":1 (" + color + " on rgb(" + background.slice(0, 3).join(", ") + "))");
    };
    const shown = (element) => element.getClientRects().length > 0 && getComputedStyle(element).visibility === "visible";
    let texts = 0;
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const element = node.parentElement;
      if (!node.textContent.trim() || !shown(element) || element.closest(":disabled, [hidden]")) continue;
      texts++;
      check(element, getComputedStyle(element).color, 4.5, name(element) + ' "' + node.textContent.trim().slice(0, 40) + '"');
    }
    for (const mark of document.querySelectorAll("[role=menuitemradio][aria-checked=true]")) {
      if (shown(mark)) check(mark, getComputedStyle(mark, "::before").color, 4.5, name(mark) + " check mark");
    }
    for (const dot of document.querySelectorAll(".peer-dot")) check(dot.parentElement, getComputedStyle(dot).backgroundColor, 3, name(dot));
    for (const star of document.querySelectorAll(".peer-star")) check(star, getComputedStyle(star).color, 3, name(star));
    const focused = document.activeElement;
    if (focused && focused !== document.body && focused.matches(":focus-visible")) {
      const style = getComputedStyle(focused);
      const ring = style.outlineStyle !== "none" ? style.outlineColor : style.borderTopColor;
      check(focused.parentElement, ring, 3, name(focused) + " focus ring");
    }
    return { texts, problems };`);

/** Asserts that the screen as it is now has texts to judge and no shortfall. */
async function assertReadable(where) {
  const { texts, problems } = await shortfalls();
  assert.ok(texts > 0, `${where}: no text on screen`);
  assert.deepEqual(problems, [], where);
}

const theme = () => app.execute("return document.documentElement.getAttribute('data-theme')");
const stored = () => (existsSync(settingsFile) ? JSON.parse(readFileSync(settingsFile, "utf8")) : {});

/** Waits for the settings file to hold `expected` as its appearance. */
async function assertStored(expected) {
  for (let i = 0; i < 50 && stored().appearance !== expected; i++) await sleep(100);
  assert.equal(stored().appearance, expected);
}

async function chooseInMenu(label) {
  await click(app, "button.app-title");
  await app.waitFor("return !!document.querySelector('[role=menu]')");
  await app.execute(
    `const item = [...document.querySelectorAll('[role=menu] button')].find((b) => b.textContent === arguments[0]);
     if (!item) throw new Error('no menu item ' + arguments[0]);
     item.click();
     return null;`,
    label,
  );
}

/** Moves the keyboard focus to the row of peer `id`. */
async function focusRow(id) {
  await press(app, "/", Key.ArrowDown);
  for (let i = 0; i < 6; i++) {
    if (await app.execute("return document.activeElement.dataset.peerId === arguments[0]", id)) return;
    await press(app, Key.ArrowDown);
  }
  assert.equal(await app.execute("return document.activeElement.dataset.peerId"), id);
}

describe("Appearance", () => {
  before(async () => {
    mkdirSync(configHome, { recursive: true });
    portal = await DesktopPortal.start(2);
    server = await startAccountServer(token, [web, db]);
    session = await launchApp(dataHome, { XDG_CONFIG_HOME: configHome });
    app = session.app;
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2", { timeout: 15000 });
    // A favourite gives the Favorites header and a filled star.
    await click(app, "main.list .peer-row button[title=Favorite]");
    await app.waitFor("return !!document.querySelector('[data-section-id=__favorites__]')");
  });

  after(async () => {
    await session?.quit();
    server?.stop();
    portal?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  test("is dark at first, whatever the desktop says, and the settings file holds no appearance", async () => {
    assert.equal(await theme(), null);
    assert.equal(await app.execute("return getComputedStyle(document.body).color"), "rgb(232, 242, 246)");
    assert.equal("appearance" in stored(), false);
  });

  test('"Follow the desktop" takes the portal\'s light setting, read through Read, and keeps the choice', async () => {
    await chooseInMenu("Follow the desktop");
    await app.waitFor("return document.documentElement.getAttribute('data-theme') === 'light'", { timeout: 5000 });
    await assertStored("follow");
    assert.equal(await app.execute("return getComputedStyle(document.body).color"), "rgb(19, 37, 48)");
  });

  test("every text of the top bar and the list is readable in light, the dots and stars are told apart", async () => {
    await assertReadable("the list");
    await focusRow("p-web");
    await assertReadable("a focused row");
    await press(app, Key.Escape);
  });

  test("the account menu and the copy menu are readable in light", async () => {
    await click(app, "button.app-title");
    await app.waitFor("return !!document.querySelector('.account-menu')");
    await assertReadable("the account menu");
    await press(app, Key.ArrowDown);
    await assertReadable("the account menu with an item focused");
    await press(app, Key.Escape);
    await app.waitFor("return !document.querySelector('.account-menu')");

    await focusRow("p-web");
    await chord(app, Key.Shift, Key.F10);
    await app.waitFor("return !!document.querySelector('.copy-menu')");
    await assertReadable("the copy menu");
    await press(app, Key.Escape);
    await app.waitFor("return !document.querySelector('.copy-menu')");
  });

  test("the notice of a failed action is readable in light", async () => {
    let shown = false;
    for (let i = 0; i < 20 && !shown; i++) {
      await focusRow("p-web");
      await press(app, "b");
      shown = await app
        .waitFor("return !!document.querySelector('.action-notice')", { timeout: 2000 })
        .catch(() => false);
      if (!shown) await sleep(250);
    }
    assert.ok(shown, "no notice showed");
    await assertReadable("the notice");
  });

  test("the banner is readable in light", async () => {
    server.failing = true;
    await click(app, "button[title=Refresh]");
    await app.waitFor("return !!document.querySelector('.banner')", { timeout: 10000 });
    await assertReadable("the banner");
    server.failing = false;
    await click(app, "button[title=Refresh]");
    await app.waitFor("return !document.querySelector('.banner')", { timeout: 10000 });
  });

  test("the sign-in form and its error are readable in light", async () => {
    await chooseInMenu("Add account…");
    await app.waitFor("return !!document.querySelector('form.auth-form')");
    await assertReadable("the sign-in form");
    await signIn(app, server.url, "vmp_not_a_known_token");
    await app.waitFor("return !!document.querySelector('form.auth-form .error')", { timeout: 10000 });
    await assertReadable("the sign-in form with its error");
    await click(app, "form.auth-form button.secondary");
    await app.waitFor("return !document.querySelector('form.auth-form')", { timeout: 5000 });
  });

  test("follows the portal's changes, and Dark is dark again whatever the desktop says", async () => {
    portal.set(1);
    await app.waitFor("return !document.documentElement.hasAttribute('data-theme')", { timeout: 5000 });
    portal.set(2);
    await app.waitFor("return document.documentElement.getAttribute('data-theme') === 'light'", { timeout: 5000 });
    await chooseInMenu("Dark");
    await app.waitFor("return !document.documentElement.hasAttribute('data-theme')");
    await assertStored("dark");
    portal.set(2);
    await sleep(500);
    assert.equal(await theme(), null);
  });
});
