// Peer actions in the real application: "Copy SSH command" on the clipboard,
// "Open SSH in a terminal" reaching a stand-in terminal first on the app's
// PATH, "Open in browser" reaching a stand-in http handler of the desktop,
// and a hostile DNS label that reaches neither, from the page nor from a
// direct call of the native commands.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { readClipboard } from "./lib/desktop.mjs";
import { signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { chord, findElement, Key, press, sendKeys } from "./lib/keys.mjs";

const token = "vmp_e2e_peer_actions_token";
const scratch = mkdtempSync(path.join(tmpdir(), "velmora-peer-actions-"));
const dataHome = path.join(scratch, "data");
const configHome = path.join(scratch, "config");
const standIns = path.join(scratch, "bin");
const terminalArgs = path.join(scratch, "terminal-argv");
const browserArgs = path.join(scratch, "browser-argv");
// What the hostile label's ProxyCommand would create, were it ever run by ssh.
const marker = path.join(scratch, "proxy-command-ran");
const hostileLabel = `-oProxyCommand=touch ${marker}`;

const web = { ...apiPeer("p-web", "web-1", false, "100.64.0.11"), dns_label: "web-1.velmora.test" };
const hostile = { ...apiPeer("p-hostile", "hostile", true, "100.64.0.12"), dns_label: hostileLabel };
let server;
let session;
let app;

/** A program that writes its arguments, each ended by NUL, to `file`, and does nothing else. */
function recorder(program, file) {
  writeFileSync(program, `#!/bin/sh\nprintf '%s\\0' "$@" > '${file}.part' && mv '${file}.part' '${file}'\n`);
  chmodSync(program, 0o755);
}

/**
 * The desktop as the app sees it: a terminal first on PATH, and the default
 * handler of http links (GIO reads mimeapps.list and the desktop entries
 * under the XDG folders), each recording what it was given.
 */
function standInDesktop() {
  mkdirSync(standIns, { recursive: true });
  recorder(path.join(standIns, "xdg-terminal-exec"), terminalArgs);
  const browser = path.join(standIns, "stand-in-browser");
  recorder(browser, browserArgs);
  const applications = path.join(dataHome, "applications");
  mkdirSync(applications, { recursive: true });
  mkdirSync(configHome, { recursive: true });
  writeFileSync(
    path.join(applications, "velmora-e2e-browser.desktop"),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=${browser} %u\nMimeType=x-scheme-handler/http;\nNoDisplay=true\n`,
  );
  const defaults = "[Default Applications]\nx-scheme-handler/http=velmora-e2e-browser.desktop\n";
  writeFileSync(path.join(configHome, "mimeapps.list"), defaults);
}

/** The NUL-ended arguments a recorder wrote, once it has written them. */
async function recorded(file) {
  for (let i = 0; i < 100 && !existsSync(file); i++) await sleep(100);
  assert.ok(existsSync(file), `nothing was recorded in ${file}`);
  return readFileSync(file, "utf8").split("\0").slice(0, -1);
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

/** The menu's peer actions on the focused row: label, whether closed, and the reason shown. */
async function menuActions() {
  await chord(app, Key.Shift, Key.F10);
  await app.waitFor("return !!document.querySelector('[role=menu]')");
  const actions = await app.execute(`return [...document.querySelectorAll('[role=menu] button[aria-label]')]
    .map((button) => [button.getAttribute('aria-label'), button.disabled,
      button.querySelector('.copy-menu-reason')?.textContent ?? null]);`);
  await press(app, Key.Escape);
  await app.waitFor("return !document.querySelector('[role=menu]')");
  return actions;
}

/** Waits until the clipboard holds `expected`, or gives up and shows what it holds. */
async function clipboardIs(expected) {
  for (let i = 0; i < 30 && readClipboard() !== expected; i++) await sleep(100);
  assert.equal(readClipboard(), expected);
}

describe("Peer actions", () => {
  before(async () => {
    standInDesktop();
    server = await startAccountServer(token, [web, hostile]);
    session = await launchApp(dataHome, {
      PATH: `${standIns}:${process.env.PATH}`,
      XDG_CONFIG_HOME: configHome,
    });
    app = session.app;
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2", { timeout: 15000 });
  });

  after(async () => {
    await session?.quit();
    server?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  test('"Copy SSH command" from the menu and "h" put ssh and the DNS label on the clipboard', async () => {
    await focusRow("p-web");
    await chord(app, Key.Shift, Key.F10);
    await app.waitFor("return !!document.querySelector('[role=menu]')");
    for (let i = 0; i < 8; i++) {
      if (await app.execute("return document.activeElement.getAttribute('aria-label') === 'Copy SSH command'")) break;
      await press(app, Key.ArrowDown);
    }
    await press(app, Key.Enter);
    await app.waitFor("return !document.querySelector('[role=menu]')");
    await clipboardIs("ssh web-1.velmora.test");

    await focusRow("p-web");
    // Another text first, so that the key's copy is seen arriving.
    await press(app, Key.Enter);
    await clipboardIs("100.64.0.11");
    await press(app, "h");
    await clipboardIs("ssh web-1.velmora.test");
  });

  test('"t" on a disconnected peer starts the terminal with exactly ssh and the DNS label', async () => {
    await focusRow("p-web");
    assert.deepEqual(await menuActions(), [
      ["Copy SSH command", false, null],
      ["Open SSH in a terminal", false, null],
      ["Open in browser", false, null],
    ]);
    await press(app, "t");
    assert.deepEqual(await recorded(terminalArgs), ["ssh", "web-1.velmora.test"]);
    assert.equal(await app.execute("return document.querySelector('.action-notice')"), null);
  });

  test('"b" hands http://HOST/ to the desktop\'s http handler', async () => {
    await focusRow("p-web");
    await press(app, "b");
    assert.deepEqual(await recorded(browserArgs), ["http://web-1.velmora.test/"]);
  });

  test("a note's SSH user and port reach the terminal and the copied command, each as its own argument", async () => {
    rmSync(terminalArgs, { force: true });
    await focusRow("p-web");
    await press(app, "n");
    await app.waitFor("return !!document.querySelector('[role=dialog].note-editor')");
    await sendKeys(app, await findElement(app, ".note-editor textarea"), "jump host; $(touch x)");
    await sendKeys(app, await findElement(app, ".note-editor input:not([inputmode])"), "admin");
    await sendKeys(app, await findElement(app, ".note-editor input[inputmode=numeric]"), "2222");
    await press(app, Key.Enter);
    await app.waitFor("return !document.querySelector('[role=dialog]')");

    await focusRow("p-web");
    const card = await app.waitFor("return document.querySelector('[role=tooltip] .peer-details-note')?.textContent");
    assert.equal(card, "jump host; $(touch x)");
    await press(app, "t");
    assert.deepEqual(await recorded(terminalArgs), ["ssh", "-p", "2222", "admin@web-1.velmora.test"]);
    await press(app, "h");
    await clipboardIs("ssh -p 2222 admin@web-1.velmora.test");
    // The note's words find the peer.
    await sendKeys(app, await findElement(app, "input.search"), "jump host");
    await app.waitFor(`const rows = [...document.querySelectorAll('main.list .peer-row')];
      return rows.length === 1 && rows[0].dataset.peerId === 'p-web';`);
    // The first Escape may only close the filters' popup; the search is empty again either way.
    for (let i = 0; i < 3 && (await app.execute("return document.querySelector('input.search').value")) !== ""; i++) {
      await press(app, Key.Escape);
    }
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2");
    // Escape in the empty field leaves it, so that the next "/" focuses it rather than being typed.
    await press(app, Key.Escape);
    await app.waitFor("return !document.activeElement.matches('input.search')");
  });

  test("the native command checks a user and port it is given again", async () => {
    assert.deepEqual(await app.invoke("open_ssh_in_terminal", { host: "web-1", user: "-oProxyCommand=x" }), {
      error: "The SSH user must start with a lower-case letter or '_'",
    });
    assert.deepEqual(await app.invoke("open_ssh_in_terminal", { host: "web-1", user: "admin", port: "0" }), {
      error: "The SSH port must be a number from 1 to 65535",
    });
  });

  test("a hostile DNS label: its actions are off and say why, its keys do nothing, nothing runs", async () => {
    rmSync(terminalArgs, { force: true });
    rmSync(browserArgs, { force: true });
    await focusRow("p-web");
    await press(app, Key.Enter);
    await clipboardIs("100.64.0.11");

    await focusRow("p-hostile");
    const reason = `The peer's DNS name starts with '-': \u2068${hostileLabel}\u2069`;
    assert.deepEqual(await menuActions(), [
      ["Copy SSH command", true, reason],
      ["Open SSH in a terminal", true, reason],
      ["Open in browser", true, reason],
    ]);
    // The row has the keyboard focus back from the menu, and with it its card.
    const card = await app.waitFor(`const items = document.querySelectorAll('[role=tooltip] .peer-details-actions li');
      return items.length > 0 && [...items].map((li) => li.textContent);`);
    assert.deepEqual(card, [`hCopy SSH command — ${reason}`, `tOpen SSH in a terminal — ${reason}`, `bOpen in browser — ${reason}`]);

    await press(app, "h", "t", "b");
    await sleep(2000);
    // Nothing was asked of the native side either: its refusal would show at the foot of the window.
    assert.equal(await app.execute("return document.querySelector('.action-notice')"), null);
    assert.equal(readClipboard(), "100.64.0.11");
    assert.equal(existsSync(terminalArgs), false, "the terminal was started");
    assert.equal(existsSync(browserArgs), false, "the browser was started");
    assert.equal(existsSync(marker), false, "the label's command ran");
  });

  test("the native commands refuse the hostile label when called directly", async () => {
    const refusal = { error: "The peer's DNS name starts with '-'" };
    assert.deepEqual(await app.invoke("open_ssh_in_terminal", { host: hostileLabel }), refusal);
    assert.deepEqual(await app.invoke("open_in_browser", { host: hostileLabel }), refusal);
    await sleep(1000);
    assert.equal(existsSync(terminalArgs), false, "the terminal was started");
    assert.equal(existsSync(browserArgs), false, "the browser was started");
    assert.equal(existsSync(marker), false, "the label's command ran");
  });

  test("a refusal of the desktop shows below the list, over no row, opaque and at most three lines", async () => {
    // No handler of http links is left on the desktop.
    rmSync(path.join(dataHome, "applications", "velmora-e2e-browser.desktop"));
    writeFileSync(path.join(configHome, "mimeapps.list"), "[Default Applications]\n");
    let text = null;
    for (let i = 0; i < 20 && !text?.startsWith("Could not open in a browser: "); i++) {
      await sleep(250);
      await focusRow("p-web");
      await press(app, "b");
      text = await app
        .waitFor("return document.querySelector('.action-notice')?.textContent", { timeout: 2000 })
        .catch(() => null);
    }
    assert.match(text ?? "", /^Could not open in a browser: Could not open http:\/\/web-1\.velmora\.test\/: /);
    const placed = await app.execute(`const notice = document.querySelector('.action-notice');
      const box = (element) => { const r = element.getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, left: r.left, right: r.right }; };
      const style = getComputedStyle(notice);
      const lineHeight = parseFloat(style.lineHeight) || parseFloat(style.fontSize) * 1.5;
      return { notice: box(notice), list: box(document.querySelector('main.list')),
        rows: [...document.querySelectorAll('main.list .peer-row')].map(box),
        inList: !!notice.closest('main'), role: notice.getAttribute('role'), title: notice.title,
        background: style.backgroundColor, text: notice.textContent,
        lines: (notice.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom)) / lineHeight };`);
    const overlap = (a, b) => a.top < b.bottom && b.top < a.bottom && a.left < b.right && b.left < a.right;
    assert.equal(placed.inList, false);
    assert.equal(placed.role, "status");
    assert.equal(placed.title, placed.text);
    assert.ok(placed.notice.top >= placed.list.bottom, JSON.stringify(placed));
    assert.ok(placed.rows.length > 0);
    for (const row of placed.rows) assert.equal(overlap(row, placed.notice), false, JSON.stringify({ row, placed }));
    assert.match(placed.background, /^rgb\(/, "an opaque background");
    assert.ok(placed.lines <= 3.05, JSON.stringify(placed));
  });
});
