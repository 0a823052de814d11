// Overlapping refreshes: the timer starts one every 30 s even while an earlier
// one is still waiting. An answer older than the one on screen never replaces
// it, whether it brings a list or a failure.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary } from "./lib/desktop.mjs";
import { click, signIn } from "./lib/page.mjs";
import { accountNamed, modes, startChaosServer } from "./lib/chaos_server.mjs";

const token = "vmp_e2e_order_token";
// Longer than the refresh period, so that the timer's refresh overtakes it.
const slowMs = 33000;
let server;
let driver;
let app;

const screen = () =>
  app.execute(`return {
    rows: [...document.querySelectorAll('main.list button[title=Favorite], main.list button[title=Unfavorite]')]
      .map((star) => star.parentElement.children[2].children[0].textContent),
    banner: document.querySelector('.banner.error')?.textContent ?? null,
  }`);

/** Watches the screen until `untilMs` have passed; returns every state seen. */
async function watch(untilMs) {
  const seen = [];
  const deadline = Date.now() + untilMs;
  while (Date.now() < deadline) {
    seen.push(await screen());
    await sleep(250);
  }
  return seen;
}

describe("answers applied in order", () => {
  before(async () => {
    server = await startChaosServer(token);
    server.mode = "normal";
    driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-data-")) });
    app = await driver.launch(automationBinary);
    await signIn(app, server.url, token);
    await app.waitFor("return document.querySelectorAll('main.list button[aria-expanded]').length > 0");
  });

  after(async () => {
    await driver?.stop();
    server?.stop();
  });

  for (const [kind, slowAnswer] of [
    ["success", accountNamed("older-list")],
    ["failure", modes.serverError],
  ]) {
    test(`a slow ${kind} that arrives after a newer list is dropped`, async () => {
      server.mode = "normal";
      server.queue({ delayMs: slowMs, answer: slowAnswer });
      await click(app, "button[title=Refresh]");
      // Meanwhile the timer's refresh is answered at once with the newer list.
      await sleep(500);
      server.mode = "newerList";
      const seen = await watch(slowMs + 3000);
      const last = seen.at(-1);
      assert.deepEqual(last, { rows: ["newer-list"], banner: null });
      assert.ok(!seen.some((state) => state.rows.includes("older-list")), "the older list never showed");
      assert.ok(!seen.some((state) => state.banner !== null), "no banner showed");
    });
  }
});
