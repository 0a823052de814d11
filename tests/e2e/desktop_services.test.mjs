// The desktop's services going away under the app, as the desktop sees it:
// no Secret Service on the bus, a locked keyring whose unlock is refused, the
// tray's watcher and the notification service restarting, the X server ending.
import { describe, test, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { once } from "node:events";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createInterface } from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, signIn } from "./lib/page.mjs";
import { TrayWatcher } from "./lib/tray_watcher.mjs";
import { NotificationService } from "./lib/notification_service.mjs";
import { appBinary, processTree, start } from "./lib/desktop.mjs";
import { startAccountServer, apiPeer } from "./lib/account_server.mjs";

const APPLICATION = "com.quendal.velmora-clients";
const dirs = [];

function freshDir(prefix) {
  const dir = mkdtempSync(path.join(tmpdir(), prefix));
  dirs.push(dir);
  return dir;
}

/** A data folder whose settings file lists two accounts at `apiUrl`; answers the folder and the file. */
function twoAccountsAt(apiUrl) {
  const dataHome = freshDir("velmora-services-");
  mkdirSync(path.join(dataHome, APPLICATION), { mode: 0o700 });
  const file = path.join(dataHome, APPLICATION, "settings.json");
  writeFileSync(
    file,
    JSON.stringify({
      credentials: { apiUrl },
      favorites: ["p-web"],
      accounts: {
        active: "1",
        list: [
          { id: "1", apiUrl },
          { id: "2", apiUrl, name: "Work", keyed: true, favorites: [], watched: ["p-api"] },
        ],
      },
    }),
  );
  return { dataHome, file };
}

/** The first line `child` prints. */
async function firstLine(child, what) {
  const [line] = await Promise.race([
    once(createInterface({ input: child.stdout }), "line"),
    once(child, "exit").then(([code]) => {
      throw new Error(`${what} exited (${code}) before it was ready`);
    }),
  ]);
  return line.trim();
}

/** A session bus that starts no services: nothing owns org.freedesktop.secrets on it. */
async function bareSessionBus() {
  const dir = freshDir("velmora-bus-");
  const config = path.join(dir, "session.conf");
  writeFileSync(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  const bus = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const address = await firstLine(bus, "the session bus");
  return { address, stop: () => bus.kill() };
}

/** A display of its own, which the test can end under the app. */
async function ownDisplay() {
  const dir = freshDir("velmora-x-");
  const file = path.join(dir, "display");
  const xvfb = spawn("sh", ["-c", `exec Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"${file}"`], {
    stdio: ["ignore", "ignore", "ignore"],
  });
  for (let i = 0; i < 200; i++) {
    try {
      const number = readFileSync(file, "utf8").trim();
      if (number) return { display: `:${number}`, xvfb };
    } catch {
      // not written yet
    }
    await sleep(50);
  }
  xvfb.kill();
  throw new Error("Xvfb did not start");
}

async function until(check, message, timeout = 15000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out: ${message}`);
}

/** What the desktop reads of the app's tray item: its status, title, images and menu. */
async function trayItem(watcher, item) {
  const { Status, Title, IconName, AttentionIconName, Menu } = await watcher.send(`properties ${item}`);
  const menu = (await watcher.send(`layout ${item}`)).map(({ label, enabled, type }) => ({ label, enabled, type }));
  return { Status, Title, IconName, AttentionIconName, Menu, menu };
}

describe("desktop services that go away", () => {
  after(() => {
    for (const dir of dirs) rmSync(dir, { recursive: true, force: true });
  });

  test("no Secret Service: the sign-in form says why, and the settings file keeps both accounts", async () => {
    const { dataHome, file } = twoAccountsAt("http://127.0.0.1:9");
    const bytes = readFileSync(file);
    const bus = await bareSessionBus();
    let session;
    try {
      // The accessibility bus is reached through the session bus, which starts nothing.
      session = await launchApp(dataHome, { DBUS_SESSION_BUS_ADDRESS: bus.address, NO_AT_BRIDGE: "1" });
      const line = await session.app.waitFor("return document.querySelector('form.auth-form .error')?.textContent", {
        timeout: 15000,
      });
      assert.equal(
        line,
        "Could not read the access token from the desktop's secret store: it is not running. " +
          "The settings file keeps your 2 accounts; sign in, or start the app again to read the secret store once more.",
      );
      assert.equal(
        await session.app.execute("return document.querySelector('form.auth-form input[type=text]')?.value"),
        "http://127.0.0.1:9",
      );
      // A sign-in that cannot store its token writes nothing either.
      const server = await startAccountServer("vmp_e2e_services_no_store", []);
      try {
        await signIn(session.app, server.url, "vmp_e2e_services_no_store");
        await session.app.waitFor(
          "return document.querySelector('form.auth-form .error')?.textContent" +
            " === \"Could not store the access token in the desktop's secret store: it is not running\"",
          { timeout: 15000 },
        );
      } finally {
        server.stop();
      }
      assert.deepEqual(readFileSync(file), bytes);
    } finally {
      await session?.quit();
      bus.stop();
    }
    assert.deepEqual(readFileSync(file), bytes);
  });

  test("a locked keyring: the app waits for the prompt, asks once for both accounts, and a refusal keeps them", async () => {
    const apiUrl = "http://127.0.0.1:9";
    const { dataHome, file } = twoAccountsAt(apiUrl);
    const bytes = readFileSync(file);
    const bus = await bareSessionBus();
    const item = `application=${APPLICATION},api_url=${apiUrl}`;
    // The user takes five seconds to refuse: long enough that a loaded machine still sees the wait.
    const keyring = spawn(
      "/usr/bin/python3",
      [new URL("../support/locked_secret_service.py", import.meta.url).pathname, "--answer-after=5000", item, `${item},account=2`],
      { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address }, stdio: ["pipe", "pipe", "inherit"] },
    );
    const lines = createInterface({ input: keyring.stdout });
    let session;
    try {
      assert.equal(await firstLine(keyring, "the locked keyring"), "ready");
      const prompts = [];
      lines.on("line", (line) => line === "prompt" && prompts.push(Date.now()));
      session = await launchApp(dataHome, { DBUS_SESSION_BUS_ADDRESS: bus.address, NO_AT_BRIDGE: "1" });
      const { app } = session;
      await until(() => prompts.length === 1, "the unlock prompt");
      // Until the answer, no sign-in form: the app waits for it.
      await sleep(1000);
      assert.equal(await app.execute("return !!document.querySelector('form.auth-form')"), false);
      const line = await app.waitFor("return document.querySelector('form.auth-form .error')?.textContent", {
        timeout: 15000,
      });
      assert.ok(Date.now() - prompts[0] >= 5000, "the form came before the answer");
      assert.equal(
        line,
        "Could not read the access token from the desktop's secret store: the keyring stayed locked. " +
          "The settings file keeps your 2 accounts; sign in, or start the app again to read the secret store once more.",
      );
      await sleep(1000);
      assert.equal(prompts.length, 1, "asked once for both accounts");
      assert.deepEqual(readFileSync(file), bytes);
    } finally {
      await session?.quit();
      keyring.kill();
      bus.stop();
    }
    assert.deepEqual(readFileSync(file), bytes);
  });

  test("the tray's watcher restarts: the icon registers again within 5 s, its menu, title and attention as they were", async () => {
    const token = "vmp_e2e_services_tray";
    const server = await startAccountServer(token, [
      apiPeer("p-web", "web-1", true, "100.64.0.11"),
      apiPeer("p-db", "db-1", false, "100.64.0.12"),
    ]);
    let watcher = await TrayWatcher.start();
    let session;
    try {
      session = await launchApp(freshDir("velmora-services-"));
      const { app } = session;
      const pid = await until(async () => (await watcher.send("items")).at(-1)?.pid, "the tray item");
      const item = `pid=${pid}`;
      await signIn(app, server.url, token);
      await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 2", { timeout: 15000 });
      // A rejected token: the icon asks for attention and the title says why.
      server.revoke(token);
      await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
      await click(app, "button[title=Refresh]");
      const before = await until(async () => {
        const now = await trayItem(watcher, item);
        return now.Status === "NeedsAttention" && now;
      }, "NeedsAttention");
      assert.equal(before.Title, "Velmora Clients — token rejected");
      assert.ok(before.menu.length > 2, JSON.stringify(before.menu));

      // A panel that crashes, then one that quits cleanly (gives up the name first).
      for (const end of ["kill", "quit"]) {
        const gone = once(watcher.child, "exit");
        if (end === "kill") watcher.child.kill("SIGKILL");
        else await watcher.quit();
        await gone;
        const restarted = Date.now();
        watcher = await TrayWatcher.start();
        await until(async () => (await watcher.send("items")).some((entry) => entry.pid === pid), "registration", 5000);
        const after = await until(async () => {
          const now = await trayItem(watcher, item);
          return JSON.stringify(now) === JSON.stringify(before) && now;
        }, `the item as it was after a ${end}`, 5000).catch(async (error) =>
          assert.fail(`${error.message}: ${JSON.stringify(await trayItem(watcher, item))} != ${JSON.stringify(before)}`),
        );
        assert.ok(Date.now() - restarted <= 5000, `${end}: ${Date.now() - restarted} ms`);
        assert.deepEqual(after, before);
      }
    } finally {
      await session?.quit();
      await watcher.quit();
      server.stop();
      execFileSync("secret-tool", ["clear", "application", APPLICATION, "api_url", server.url]);
    }
  });

  test("the notification service goes away, hangs and comes back: refreshes go on, the first one after is delivered once", async () => {
    const token = "vmp_e2e_services_notify";
    const web = (connected) => [apiPeer("p-web", "web-1", connected, "100.64.0.11"), apiPeer("p-db", "db-1", true)];
    const server = await startAccountServer(token, web(true));
    const dataHome = freshDir("velmora-services-");
    mkdirSync(path.join(dataHome, APPLICATION), { mode: 0o700 });
    writeFileSync(
      path.join(dataHome, APPLICATION, "settings.json"),
      JSON.stringify({ credentials: { apiUrl: server.url }, watched: ["p-web"] }),
    );
    execFileSync("secret-tool", ["store", "--label=notify test", "application", APPLICATION, "api_url", server.url], {
      input: token,
    });
    let first = await NotificationService.start();
    let hung;
    let second;
    let session;
    try {
      session = await launchApp(dataHome);
      const { app } = session;
      const webRow = (state) =>
        `return document.querySelector('.peer-row[data-peer-id="p-web"]')?.getAttribute('aria-label').includes(', ${state}')`;
      /** Presses Refresh with `connected` answered, and answers how long the refresh took, in ms. */
      const refreshWith = async (connected) => {
        server.peers = web(connected);
        await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
        const pressed = Date.now();
        await click(app, "button[title=Refresh]");
        await app.waitFor(webRow(connected ? "connected" : "disconnected"), { timeout: 15000 });
        await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
        return Date.now() - pressed;
      };
      await app.waitFor(webRow("connected"), { timeout: 15000 });
      await refreshWith(false);
      assert.deepEqual((await first.waitFor(1)).map((n) => n.summary), ["\u2068web-1\u2069 disconnected"]);

      // Gone: the change is lost, and the refresh does not wait.
      first.stop();
      await once(first.child, "exit");
      assert.ok((await refreshWith(true)) < 3000, "a refresh without a notification service");

      // Hung: it never answers; the refresh does not wait for it either.
      hung = spawn("/usr/bin/python3", [new URL("../support/unanswering_service.py", import.meta.url).pathname,
        "org.freedesktop.Notifications"], { stdio: ["pipe", "pipe", "inherit"] });
      assert.equal(await firstLine(hung, "the hung service"), "ready");
      assert.ok((await refreshWith(false)) < 3000, "a refresh while the notification service hangs");
      hung.stdin.end();
      hung.kill();
      await once(hung, "exit");

      // Back: the next change is told once, and none of those lost comes after it.
      second = await NotificationService.start();
      await refreshWith(true);
      assert.deepEqual((await second.waitFor(1, 15000)).map((n) => n.summary), ["\u2068web-1\u2069 connected"]);
      await sleep(6000);
      assert.equal(second.received.length, 1, JSON.stringify(second.received));
      assert.equal(first.received.length, 1);
    } finally {
      await session?.quit();
      first.stop();
      hung?.kill();
      second?.stop();
      server.stop();
      execFileSync("secret-tool", ["clear", "application", APPLICATION, "api_url", server.url]);
    }
  });

  test("the X server ends: the app exits without a signal, and its files stay", async () => {
    const token = "vmp_e2e_services_display";
    const server = await startAccountServer(token, [apiPeer("p-web", "web-1", true, "100.64.0.11")]);
    const dataHome = freshDir("velmora-services-");
    mkdirSync(path.join(dataHome, APPLICATION), { mode: 0o700 });
    const file = path.join(dataHome, APPLICATION, "settings.json");
    writeFileSync(file, JSON.stringify({ credentials: { apiUrl: server.url }, favorites: ["p-web"] }));
    execFileSync("secret-tool", ["store", "--label=display test", "application", APPLICATION, "api_url", server.url], {
      input: token,
    });
    const bytes = readFileSync(file);
    const { display, xvfb } = await ownDisplay();
    const app = start(appBinary, { env: { ...process.env, DISPLAY: display, XDG_DATA_HOME: dataHome } });
    let web = [];
    try {
      await until(() => server.requests.length >= 1, "the first refresh");
      web = processTree(app.child.pid).filter((entry) => entry.pid !== app.child.pid);
      xvfb.kill("SIGTERM");
      const ended = await Promise.race([app.exited, sleep(15000).then(() => null)]);
      assert.ok(ended, "the app still runs after its display ended");
      assert.equal(ended.signal, null, `ended by ${ended.signal}: ${ended.stderr}`);
      assert.equal(ended.code, 1);
      assert.deepEqual(readFileSync(file), bytes);
      // Nothing of the tree is left behind.
      await until(() => web.every(({ pid }) => !alive(pid)), "the web processes end");
    } finally {
      app.child.kill("SIGKILL");
      xvfb.kill("SIGKILL");
      for (const { pid } of web) if (alive(pid)) process.kill(pid, "SIGKILL");
      server.stop();
      execFileSync("secret-tool", ["clear", "application", APPLICATION, "api_url", server.url]);
    }
  });
});

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}
