// The sign-in forms in the real application: where the focus starts, what
// the forms over the accounts signed in say they are for, and Escape, pressed
// as the desktop sends it, leaving either for the list.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp } from "./lib/session.mjs";
import { click, signIn, text } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { Key, press } from "./lib/keys.mjs";

const token = "vmp_e2e_sign_in_forms_token";
let server;
let session;
let app;

/** The card's headings and the element that has the focus. */
const form = () =>
  app.execute(`const card = document.querySelector('.auth-card');
    return card && { brand: card.querySelector('h1').textContent, heading: card.querySelector('h2')?.textContent ?? null,
      focused: document.activeElement === card.querySelector('input[type=text]') };`);

const rowIds = () =>
  app.execute("return [...document.querySelectorAll('main.list .peer-row')].map((row) => row.dataset.peerId);");

/** Escape, then the list back as it was and no form. */
async function escapeToList() {
  await press(app, Key.Escape);
  await app.waitFor("return !document.querySelector('.auth-card') && !!document.querySelector('main.list .peer-row')");
  assert.deepEqual(await rowIds(), ["p-web"]);
}

describe("Sign-in forms", () => {
  before(async () => {
    server = await startAccountServer(token, [apiPeer("p-web", "web-1", true, "100.64.0.11")]);
    session = await launchApp(mkdtempSync(path.join(tmpdir(), "velmora-sign-in-forms-")));
    app = session.app;
  });

  after(async () => {
    await session?.quit();
    server?.stop();
  });

  test("the first sign-in starts in the URL field, has no heading of its own, and stays on Escape", async () => {
    await app.waitFor("return !!document.querySelector('form.auth-form')");
    assert.deepEqual(await form(), { brand: "Velmora Clients", heading: null, focused: true });
    await press(app, Key.Escape);
    assert.deepEqual(await form(), { brand: "Velmora Clients", heading: null, focused: true });
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 1", { timeout: 15000 });
  });

  test('"Add account…" says "Add an account", starts in the URL field, and Escape goes back to the list', async () => {
    await click(app, "button.app-title");
    await app.waitFor("return !!document.querySelector('[role=menu]')");
    await app.execute(
      "[...document.querySelectorAll('[role=menu] button')].find((b) => b.textContent === 'Add account…').click(); return null;",
    );
    await app.waitFor("return !!document.querySelector('.auth-card')");
    assert.deepEqual(await form(), { brand: "Velmora Clients", heading: "Add an account", focused: true });
    await escapeToList();
  });

  test('"Sign in again" says "Sign in again to" the account\'s name, and Escape goes back to the list', async () => {
    const name = (await text(app, "button.app-title")).replace(/ ▾$/, "");
    server.revoke(token);
    await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
    await click(app, "button[title=Refresh]");
    await app.waitFor("return !!document.querySelector('div.sign-in-again button')", { timeout: 15000 });
    await click(app, "div.sign-in-again button");
    await app.waitFor("return !!document.querySelector('.auth-card')");
    assert.deepEqual(await form(), { brand: "Velmora Clients", heading: `Sign in again to ${name}`, focused: true });
    await escapeToList();
    assert.equal(await app.execute("return !!document.querySelector('div.sign-in-again button')"), true);
  });
});
