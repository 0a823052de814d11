// The hint under a failure's text in the real application: the text stays
// as it is, and the line that follows it says what it means. For a server
// out of reach the native side connects once to tell why.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp } from "./lib/session.mjs";
import { click, signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";

const token = "vmp_e2e_hint";

let server;
let session;
let app;

/** The failure's element, and the one after it, as the page has them. */
const textAndHint = (selector) =>
  app.execute(`const failure = document.querySelector(${JSON.stringify(selector)});
    const next = failure?.nextElementSibling;
    return failure && {
      text: failure.textContent,
      className: failure.className,
      hint: next?.className === 'failure-hint' ? next.textContent : null,
    };`);

describe("the hint under a failure's text", () => {
  before(async () => {
    server = await startAccountServer(token, [apiPeer("p-web", "web-1", true, "100.64.0.11")]);
    session = await launchApp(mkdtempSync(path.join(tmpdir(), "velmora-hint-")));
    app = session.app;
  });

  after(async () => {
    await session?.quit();
    server?.stop();
  });

  test("the sign-in form's error for an address without a scheme", async () => {
    const bare = server.url.replace("http://", "");
    await signIn(app, bare, token);
    await app.waitFor("return document.querySelector('form.auth-form .failure-hint') !== null");
    assert.deepEqual(await textAndHint("form.auth-form .error"), {
      text: "builder error",
      className: "error",
      hint: "Add https:// in front of the address.",
    });
  });

  test("a closed port keeps the banner's text and says nothing answers there", async () => {
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 1");
    await server.pause();
    await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled");
    await click(app, "button[title=Refresh]");
    await app.waitFor("return document.querySelector('.banner + .failure-hint') !== null");
    const port = new URL(server.url).port;
    assert.deepEqual(await textAndHint(".banner"), {
      text: `error sending request for url (${server.url}/api/peers)`,
      className: "banner error",
      hint: `Nothing answers at 127.0.0.1:${port}.`,
    });
    // The muted line is no part of the banner's look.
    const looks = await app.execute(`const hint = getComputedStyle(document.querySelector('.failure-hint'));
      const banner = getComputedStyle(document.querySelector('.banner'));
      return { hintBorder: hint.borderTopStyle, bannerColor: banner.color, hintColor: hint.color };`);
    assert.equal(looks.hintBorder, "none");
    assert.notEqual(looks.hintColor, looks.bannerColor);
  });
});
