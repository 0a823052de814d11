// The tray icon and the window's life: close hides, "Show" reveals, "Quit"
// ends the process; without a tray a close only minimises. The quick menu
// follows the account, copies a favourite's address, keeps a name from
// reordering its line and turns "Start at login" on and off.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { createServer } from "node:net";
import { existsSync, mkdtempSync, mkdirSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import {
  appBinary,
  automationBinary,
  closeWindow,
  readClipboard,
  start,
  windowState,
  windowsOfProcess,
} from "./lib/desktop.mjs";
import { click, fill, signIn } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";
import { TrayWatcher } from "./lib/tray_watcher.mjs";
import { NotificationService } from "./lib/notification_service.mjs";

let watcher;
let notifications;

async function until(check, message, timeout = 10000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out: ${message}`);
}

/** The X11 window of `pid` that is on screen, if any. */
function shownWindow(pid) {
  return windowsOfProcess(pid).find((id) => mapState(id) === "IsViewable");
}

function mapState(id) {
  try {
    return execFileSync("xwininfo", ["-id", id], { encoding: "utf8" }).match(/Map State: (\w+)/)?.[1] ?? "";
  } catch {
    return "";
  }
}

function isMinimized(pid) {
  return windowsOfProcess(pid).some((id) => /_NET_WM_STATE_HIDDEN|Iconic/.test(windowState(id)));
}

/** How the tray shows a name or an address: isolated, so that it cannot reorder the line. */
const iso = (text) => `\u2068${text}\u2069`;

function freshDataHome() {
  return mkdtempSync(path.join(tmpdir(), "velmora-tray-"));
}

describe("the tray and the window's life", () => {
  before(async () => {
    watcher = await TrayWatcher.start();
    notifications = await NotificationService.start();
  });

  after(async () => {
    await watcher?.quit();
    notifications?.stop();
  });

  test("the indicator registers with its menu: Show, then Quit", async () => {
    const app = start(appBinary, { env: { ...process.env, XDG_DATA_HOME: freshDataHome() } });
    try {
      const item = `pid=${app.child.pid}`;
      await until(async () => (await watcher.send("items")).some((entry) => entry.pid === app.child.pid), "registration");
      const layout = await watcher.send(`layout ${item}`);
      assert.deepEqual(layout.map((entry) => entry.label), ["Show", "Quit"]);
      assert.ok(layout.every((entry) => entry.enabled && entry.type === "standard"));
    } finally {
      app.child.kill();
      await app.exited;
    }
  });

  test("closing hides the window; Show brings it back as it was", async () => {
    const driver = await Driver.start({ XDG_DATA_HOME: freshDataHome() });
    const app = await driver.launch(automationBinary);
    try {
      await app.waitFor("return !!document.querySelector('form.auth-form')");
      await fill(app, "form.auth-form input[type=password]", "typed before hiding");
      const pid = await until(async () => (await watcher.send("items")).at(-1)?.pid, "registration");
      const id = await until(() => shownWindow(pid), "the window is shown");
      closeWindow(id);
      await until(() => !shownWindow(pid), "the window is hidden");
      assert.ok(!isMinimized(pid));
      await watcher.send(`click pid=${pid} Show`);
      await until(() => shownWindow(pid), "the window is shown again");
      assert.equal(
        await app.execute("return document.querySelector('form.auth-form input[type=password]').value"),
        "typed before hiding",
      );
    } finally {
      await app.close();
      await driver.stop();
    }
  });

  test("Quit ends the process with status 0 while a command is still running", async () => {
    // A server that accepts and never answers keeps the first refresh in flight.
    const connections = new Set();
    const silent = createServer((socket) => connections.add(socket));
    await new Promise((resolve) => silent.listen(0, "127.0.0.1", resolve));
    const dataHome = freshDataHome();
    const settingsDir = path.join(dataHome, "com.quendal.velmora-clients");
    mkdirSync(settingsDir, { recursive: true });
    const apiUrl = `http://127.0.0.1:${silent.address().port}`;
    writeFileSync(path.join(settingsDir, "settings.json"), JSON.stringify({ credentials: { apiUrl, token: "vmp_quit" } }));
    let connected = false;
    silent.on("connection", () => (connected = true));

    const app = start(appBinary, { env: { ...process.env, XDG_DATA_HOME: dataHome } });
    try {
      await until(async () => (await watcher.send("items")).some((entry) => entry.pid === app.child.pid), "registration");
      await until(() => connected, "the refresh reaches the server", 15000);
      await watcher.send(`click pid=${app.child.pid} Quit`);
      const { code } = await Promise.race([app.exited, sleep(10000).then(() => ({ code: "still running" }))]);
      assert.equal(code, 0);
    } finally {
      app.child.kill();
      silent.close();
      for (const socket of connections) socket.destroy();
    }
  });

  test("a second instance has its own icon; quitting one leaves the other running", async () => {
    const first = start(appBinary, { env: { ...process.env, XDG_DATA_HOME: freshDataHome() } });
    const second = start(appBinary, { env: { ...process.env, XDG_DATA_HOME: freshDataHome() } });
    try {
      const registered = (pid) => async () => (await watcher.send("items")).some((entry) => entry.pid === pid);
      await until(registered(first.child.pid), "first registration");
      await until(registered(second.child.pid), "second registration");
      await watcher.send(`click pid=${first.child.pid} Quit`);
      assert.equal((await first.exited).code, 0);
      await sleep(500);
      assert.equal(second.child.exitCode, null);
      assert.ok(await until(() => shownWindow(second.child.pid), "the second window is still there"));
    } finally {
      first.child.kill();
      second.child.kill();
      await second.exited;
    }
  });

  test("without a tray a close only minimises; once a tray is back, close hides again", async () => {
    const app = start(appBinary, { env: { ...process.env, XDG_DATA_HOME: freshDataHome() } });
    try {
      const pid = app.child.pid;
      await until(async () => (await watcher.send("items")).some((entry) => entry.pid === pid), "registration");
      await watcher.send("stop");
      await sleep(500);
      const id = await until(() => shownWindow(pid), "the window is shown");
      closeWindow(id);
      await until(() => isMinimized(pid), "the window is minimised");
      assert.equal(app.child.exitCode, null);

      await watcher.send("start");
      await until(async () => (await watcher.send("items")).some((entry) => entry.pid === pid), "registration again");
      await watcher.send(`click pid=${pid} Show`);
      const shown = await until(() => shownWindow(pid) && !isMinimized(pid) && shownWindow(pid), "the window is restored");
      closeWindow(shown);
      await until(() => !shownWindow(pid), "the window is hidden");
      assert.ok(!isMinimized(pid));
    } finally {
      app.child.kill();
      await app.exited;
    }
  });

  test("the quick menu: the count and the favourites after the first answer, a copy, Start at login, and back to Show and Quit", async () => {
    const token = "vmp_e2e_tray_quick_menu";
    const dir = mkdtempSync(path.join(tmpdir(), "velmora-tray-menu-"));
    const fixture = path.join(dir, "peers.json");
    const record = (id, name, ip, connected) => ({
      id, name, hostname: name, ip, ipv6: null, connected, last_seen: null, os: null, dns_label: null,
      groups: [], version: null, city_name: null, country_code: null,
    });
    writeFileSync(fixture, JSON.stringify([
      record("p-web", "web_1", "100.64.0.11", true),
      record("p-db", "db-2", "100.64.0.12", false),
      record("p-nip", "laptop", null, true),
      record("p-other", "other", "100.64.0.14", false),
      // Its name ends in a right-to-left override, which would show the
      // address after it reversed: "● web-151.0.46.001 — ".
      record("p-rtl", "web-1\u202e", "100.64.0.15", true),
    ]));
    const dataHome = path.join(dir, "data");
    const configHome = path.join(dir, "config");
    mkdirSync(path.join(dataHome, "com.quendal.velmora-clients"), { recursive: true });
    // Starred in this order; "p-gone" is no longer in the account.
    writeFileSync(path.join(dataHome, "com.quendal.velmora-clients", "settings.json"),
      JSON.stringify({ favorites: ["p-nip", "p-gone", "p-web", "p-db", "p-rtl"] }));
    const autostartFile = path.join(configHome, "autostart", "com.quendal.velmora-clients.desktop");

    const api = await startMockApi({ token, peers: fixture });
    const driver = await Driver.start({ XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: configHome });
    const app = await driver.launch(automationBinary);
    try {
      await app.waitFor("return !!document.querySelector('form.auth-form')");
      const pid = await until(async () => (await watcher.send("items")).at(-1)?.pid, "registration");
      const item = `pid=${pid}`;
      const layout = () => watcher.send(`layout ${item}`);
      const labels = async () => (await layout()).map((entry) => (entry.type === "separator" ? "---" : entry.label));
      const title = async () => (await watcher.send(`properties ${item}`)).Title;
      assert.deepEqual(await labels(), ["Show", "Quit"]);
      assert.equal(await title(), "Velmora Clients");

      await signIn(app, api.url, token);
      // dbusmenu writes a literal underscore as "__": the desktop shows "web_1".
      // Each name and address is isolated (U+2068 … U+2069); the page dropped
      // the override, so the address follows the name, in order.
      const signedIn = ["3 of 5 connected", `● ${iso("laptop")} — no ip`, `● ${iso("web__1")} — ${iso("100.64.0.11")}`,
        `○ ${iso("db-2")} — ${iso("100.64.0.12")}`, `● ${iso("web-1")} — ${iso("100.64.0.15")}`,
        "---", "Start at login", "Show", "Quit"];
      await until(async () => JSON.stringify(await labels()) === JSON.stringify(signedIn), "the quick menu", 15000)
        .catch(async (error) => assert.fail(`${error.message}: ${JSON.stringify(await labels())}`));
      assert.equal(await title(), "Velmora Clients — 3 of 5 connected");
      const entries = await layout();
      assert.deepEqual(entries.map((entry) => entry.enabled), [false, false, true, true, true, true, true, true, true]);
      assert.equal(entries[6]["toggle-type"], "checkmark");
      assert.equal(entries[6]["toggle-state"], 0);

      // The item of a favourite copies its address, as the row's copy button does.
      await watcher.send(`click-id ${item} ${entries[3].id}`);
      await until(() => readClipboard() === "100.64.0.12", "the address on the clipboard");
      await watcher.send(`click-id ${item} ${entries[2].id}`);
      await until(() => readClipboard() === "100.64.0.11", "the other address on the clipboard");
      await watcher.send(`click-id ${item} ${entries[4].id}`);
      await until(() => readClipboard() === "100.64.0.15", "the address of the favourite with the override");

      // Start at login writes the desktop entry, starting this very program.
      // The host ticks the item as it is clicked, before the entry is written.
      await watcher.send(`click ${item} Start at login`);
      await until(async () => existsSync(autostartFile) && (await layout())[6]["toggle-state"] === 1, "the check mark",
      ).catch((error) => assert.fail(`${error.message}: ${JSON.stringify(notifications.received)}`));
      const entry = readFileSync(autostartFile, "utf8");
      assert.match(entry, /^\[Desktop Entry\]\n/);
      assert.match(entry, /\nName=Velmora Clients\n/);
      // Through env, so that the program can tell a start at login from one by hand.
      const exec = entry.match(/\nExec=env VELMORA_CLIENTS_STARTED_AT_LOGIN=1 (.*)\n/)[1];
      assert.equal(realpathSync(exec), realpathSync(automationBinary));
      await watcher.send(`click ${item} Start at login`);
      await until(async () => !existsSync(autostartFile) && (await layout())[6]["toggle-state"] === 0, "the check mark gone");

      // A file where the autostart folder should be: the entry cannot be
      // written, the desktop is told why, and the check mark stays off.
      rmSync(path.dirname(autostartFile), { recursive: true });
      writeFileSync(path.dirname(autostartFile), "in the way");
      const before = notifications.received.length;
      await watcher.send(`click ${item} Start at login`);
      const [failure] = (await notifications.waitFor(before + 1)).slice(before);
      assert.equal(failure.summary, "Could not turn on Start at login");
      assert.match(failure.body, /^cannot write .*com\.quendal\.velmora-clients\.desktop: .*directory/);
      await until(async () => (await layout())[6]["toggle-state"] === 0, "the check mark still off");
      assert.equal(existsSync(autostartFile), false);

      // A star made in the window reaches the tray: "other" comes last.
      await app.execute("document.querySelector('[data-peer-id=\"p-other\"] button').click()");
      const other = `○ ${iso("other")} — ${iso("100.64.0.14")}`;
      await until(async () => (await labels()).includes(other), "the new favourite");
      assert.equal((await labels()).indexOf(other), 5);

      await click(app, "button[title='Sign out']");
      await app.waitFor("return !!document.querySelector('form.auth-form')");
      await until(async () => JSON.stringify(await labels()) === '["Show","Quit"]', "Show and Quit again");
      assert.equal(await title(), "Velmora Clients");
    } finally {
      await app.close();
      await driver.stop();
      api.stop();
    }
  });
});
