// The application starts, serves its page from the compiled-in files, keeps
// its window geometry and answers only what it should.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import { appBinary, automationBinary, resizeWindow, start, waitForWindow, windowSize } from "./lib/desktop.mjs";

let driver;
let app;

describe("the application's spine", () => {
  before(async () => {
    driver = await Driver.start();
    app = await driver.launch(automationBinary);
    await app.waitFor("return document.readyState === 'complete' && !!document.getElementById('root').firstChild");
  });

  after(async () => {
    await app?.close();
    await driver?.stop();
  });

  test("the page comes from the compiled-in assets", async () => {
    const page = await app.execute(`return {
      href: location.href,
      title: document.title,
      script: document.querySelector('script[type=module]').getAttribute('src'),
      style: document.querySelector('link[rel=stylesheet]').getAttribute('href'),
      icon: document.querySelector('link[rel=icon]').getAttribute('href'),
      styled: getComputedStyle(document.body).margin,
    }`);
    assert.equal(page.href, "velmora://localhost/index.html");
    assert.equal(page.title, "Velmora Clients");
    assert.match(page.script, /^\/assets\/index-[\w-]{8}\.js$/);
    assert.match(page.style, /^\/assets\/index-[\w-]{8}\.css$/);
    assert.equal(page.icon, "/favicon.svg");
    // A path that names no file gets the page document; the icon is served as SVG.
    const fallback = await app.evaluate(`const r = await fetch('/settings'); return [r.status, r.headers.get('content-type'), (await r.text()).includes('<div id="root">')];`);
    assert.equal(fallback[0], 200);
    assert.match(fallback[1], /^text\/html\b/);
    assert.ok(fallback[2]);
    const icon = await app.evaluate(`const r = await fetch('/favicon.svg'); return r.headers.get('content-type');`);
    assert.match(icon, /image\/svg\+xml/);
  });

  test("the window opens at 420 x 720 and cannot be made smaller than 360 x 480", async () => {
    assert.deepEqual(await app.execute("return [innerWidth, innerHeight]"), [420, 720]);
    const id = await waitForWindow("Velmora");
    assert.deepEqual(windowSize(id), { width: 420, height: 720 });
    resizeWindow(id, 200, 200);
    await sleep(500);
    const shrunk = windowSize(id);
    assert.ok(shrunk.width >= 360 && shrunk.height >= 480, JSON.stringify(shrunk));
    resizeWindow(id, 900, 1000);
    await sleep(500);
    const grown = windowSize(id);
    assert.ok(grown.width > 420 && grown.height > 720, JSON.stringify(grown));
    resizeWindow(id, 420, 720);
    await sleep(300);
  });

  test("an unknown command is rejected with its name", async () => {
    assert.deepEqual(await app.invoke("fetch_Peers", {}), { error: "Command fetch_Peers not found" });
  });

  test("a command's arguments are checked before it runs", async () => {
    const missing = await app.invoke("test_connection", { apiUrl: "http://127.0.0.1:9" });
    assert.match(missing.error, /token/);
    assert.match(missing.error, /test_connection/);
    const mistyped = await app.invoke("get_server_name", { apiUrl: 5, token: "t" });
    assert.match(mistyped.error, /apiUrl/);
    const extra = await app.invoke("get_server_name", { apiUrl: "https://Example.com:8443/x", token: "", other: 1 });
    assert.deepEqual(extra, { value: "example.com" });
  });

  test("a window operation outside the permission table is refused", async () => {
    const before = await app.execute("return [innerWidth, innerHeight]");
    const refused = await app.invoke("window:set_size", { width: 800, height: 900 });
    assert.ok(refused.error, JSON.stringify(refused));
    await sleep(300);
    assert.deepEqual(await app.execute("return [innerWidth, innerHeight]"), before);
    assert.deepEqual(await app.invoke("window:set_title", { title: "Velmora Clients" }), { value: null });
  });

  test("the page cannot navigate away from the application's origin", async () => {
    await app.execute("location.href = 'https://example.com/'; return null");
    await sleep(500);
    assert.equal(await app.execute("return location.href"), "velmora://localhost/index.html");
  });

  test("without a display the application exits with status 101 and GTK's reason", async () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const { exited } = start(appBinary, { env });
    const { code, stderr } = await exited;
    assert.equal(code, 101);
    assert.match(stderr, /^Failed to initialize gtk backend!/);
  });
});
