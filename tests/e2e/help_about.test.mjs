// The keyboard help (F1 and "?") and "About" in the account menu, in the real
// application with real key presses.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync, realpathSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary } from "./lib/desktop.mjs";
import { click, signIn } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";
import { Key, press } from "./lib/keys.mjs";

/** WebDriver's code point for F1. */
const F1 = "\uE031";
const token = "vmp_e2e_help_token";
const dataHome = realpathSync(mkdtempSync(path.join(tmpdir(), "velmora-help-data-")));
const cacheHome = realpathSync(mkdtempSync(path.join(tmpdir(), "velmora-help-cache-")));
let api;
let driver;
let app;

/** The open dialog's name, or null when none is open. */
function dialog() {
  return app.execute(`
    const open = document.querySelector('[role=dialog]');
    return open ? document.getElementById(open.getAttribute('aria-labelledby')).textContent : null;`);
}

describe("the keyboard help and About", () => {
  before(async () => {
    api = await startMockApi({ token });
    driver = await Driver.start({ XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: cacheHome });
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

  test("F1 shows the table of keys, and Escape closes it", async () => {
    await press(app, F1);
    await app.waitFor("return !!document.querySelector('[role=dialog] table')");
    assert.equal(await dialog(), "Keyboard");
    const rows = await app.execute(
      "return [...document.querySelectorAll('[role=dialog] tbody tr')].map((row) => row.textContent)",
    );
    assert.ok(rows.includes("Ctrl+R or F5main screenrefresh now (ignored while a refresh runs)"), rows.join("\n"));
    await press(app, Key.Escape);
    await app.waitFor("return !document.querySelector('[role=dialog]')");
  });

  test('"?" shows it outside a text field and is typed inside one', async () => {
    await press(app, "/", "?");
    assert.equal(await app.execute("return document.querySelector('input.search').value"), "?");
    assert.equal(await dialog(), null);
    await press(app, Key.Escape, Key.Escape, "?");
    await app.waitFor("return !!document.querySelector('[role=dialog] table')");
    await press(app, Key.Escape);
    await app.waitFor("return !document.querySelector('[role=dialog]')");
  });

  test("About names the version, the licence, the home page and this user's folders", async () => {
    await click(app, "button.app-title");
    await app.waitFor("return [...document.querySelectorAll('[role=menuitem]')].some((item) => item.textContent === 'About Velmora Clients')");
    await app.execute(
      "[...document.querySelectorAll('[role=menuitem]')].find((item) => item.textContent === 'About Velmora Clients').click()",
    );
    await app.waitFor("return !!document.querySelector('.about-facts')");
    assert.equal(await dialog(), "About Velmora Clients");
    const facts = await app.execute(
      "return Object.fromEntries([...document.querySelectorAll('.about-facts dt')].map((term) => [term.textContent, term.nextElementSibling.textContent]))",
    );
    assert.deepEqual(facts, {
      Version: "0.1.0",
      Licence: "MIT",
      "Home page": "https://velmora.io/clients",
      Settings: path.join(dataHome, "com.quendal.velmora-clients", "settings.json"),
      "Kept lists": path.join(cacheHome, "com.quendal.velmora-clients"),
    });
    await press(app, Key.Escape);
    await app.waitFor("return !document.querySelector('[role=dialog]')");
  });
});
