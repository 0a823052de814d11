// The real application against a server that misbehaves in every way the
// fixture knows, one mode after another, each followed by a good answer.
// After each: the window still answers a keystroke within a second, memory is
// back within a bound of where it was, the banner stays short, and the next
// good answer brings the list back.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary, processTree, waitForWindow, windowPid } from "./lib/desktop.mjs";
import { click, fill, signIn } from "./lib/page.mjs";
import { startChaosServer } from "./lib/chaos_server.mjs";

const token = "vmp_e2e_chaos_token";
// Shows one peer of the good account and none of the hostile answers, so the
// list stays small whatever a mode sends (drawing many rows is not the point).
const search = "anna";
const memoryBoundMb = 256;
const bannerLimit = 4096;

// What each mode must end in: a banner matching `banner`, or an accepted list.
const table = [
  { mode: "resetMidBody", banner: /^Failed to parse peers JSON: / },
  { mode: "hugeMinimalPeers", banner: /^Failed to parse peers JSON: .*64 MiB/ },
  { mode: "duplicateIds", banner: null },
  { mode: "manyGroups", banner: null },
  { mode: "invalidUtf8", banner: null },
  { mode: "deepNesting", banner: null },
  { mode: "hugeErrorPage", banner: /^Velmora API error \(500 Internal Server Error\): <html><body><p>Internal error/ },
];

let server;
let driver;
let app;
let appPid;
let goodRows;

/** Proportional set size of the application and its web and network processes, in MB. */
function treePssMb() {
  let kb = 0;
  for (const { pid } of processTree(appPid)) {
    try {
      kb += Number(/^Pss:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))?.[1] ?? 0);
    } catch {
      // ended meanwhile
    }
  }
  return kb / 1024;
}

/** Clicks refresh and waits until it has been answered one way or the other. */
async function refresh() {
  await app.waitFor("return !document.querySelector('button[title=Refresh]').disabled", { timeout: 60000 });
  await click(app, "button[title=Refresh]");
  await app.waitFor("return document.querySelector('button[title=Refresh]').disabled === false", { timeout: 120000 });
  return app.execute("return document.querySelector('.banner.error')?.textContent ?? null");
}

/** Milliseconds from a keystroke in the search field to the frame after it. */
async function keystrokeMs(text) {
  const started = Date.now();
  await fill(app, "input.search", text);
  await app.evaluate("await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));");
  return Date.now() - started;
}

const rowNames = () =>
  app.execute(
    "return [...document.querySelectorAll('main.list button[title=Favorite], main.list button[title=Unfavorite]')].map((star) => star.parentElement.children[2].children[0].textContent)",
  );

describe("a hostile server", () => {
  before(async () => {
    server = await startChaosServer(token);
    driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-data-")) });
    app = await driver.launch(automationBinary);
    await signIn(app, server.url, token);
    const id = await waitForWindow("^127\\.0\\.0\\.1$");
    appPid = windowPid(id);
    await app.waitFor("return !!document.querySelector('input.search')");
    await fill(app, "input.search", search);
    assert.equal(await refresh(), null);
    goodRows = await rowNames();
    assert.ok(goodRows.length > 0);
  });

  after(async () => {
    await driver?.stop();
    server?.stop();
  });

  for (const row of table) {
    test(`${row.mode}: ${row.banner ? "a short banner" : "accepted"}, then a good answer recovers`, async () => {
      await sleep(500);
      const before = treePssMb();
      server.mode = row.mode;
      const banner = await refresh();
      if (row.banner) {
        assert.ok(banner !== null, "a banner");
        assert.match(banner, row.banner);
        assert.ok(banner.length <= bannerLimit, `the banner holds ${banner.length} characters`);
      } else {
        assert.equal(banner, null);
      }
      const typed = await keystrokeMs(search + "-");
      assert.ok(typed < 1000, `a keystroke took ${typed} ms`);
      await keystrokeMs(search);

      server.mode = "normal";
      assert.equal(await refresh(), null, "the good answer removes the banner");
      assert.deepEqual(await rowNames(), goodRows);
      await sleep(1000);
      const after = treePssMb();
      assert.ok(after - before < memoryBoundMb, `memory grew from ${before.toFixed(0)} to ${after.toFixed(0)} MB`);
    });
  }
});
