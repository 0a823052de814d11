// A large account in the real application: past the all-rows limit the list
// draws a window of rows, while End, Page Down, refreshes and searches act
// on the whole list.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { launchApp } from "./lib/session.mjs";
import { fill, signIn } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";
import { Key, press } from "./lib/keys.mjs";

const token = "vmp_e2e_large_list_token";
// 1,500 peers in 10 groups, 2 each: 3,000 rows, well past the all-rows limit.
const shape = "1500:10:2";
let api;
let session;
let app;

/** The focused item and where it stands in the visible part of the list. */
function focusedItem() {
  return app.execute(`
    const area = document.querySelector('main.list').getBoundingClientRect();
    const item = document.activeElement;
    const rect = item.getBoundingClientRect();
    const row = item.classList.contains('peer-row');
    return {
      kind: row ? 'row' : item.matches('button[aria-expanded]') ? 'header' : item.tagName,
      section: item.closest('[data-section-id]')?.dataset.sectionId ?? null,
      key: row ? item.dataset.rowKey : null,
      position: row ? Number(item.getAttribute('aria-posinset')) : null,
      size: row ? Number(item.getAttribute('aria-setsize')) : null,
      inSight: rect.top >= area.top - 1 && rect.bottom <= area.bottom + 1,
    };`);
}

/** The list area's scroll position and size, and how many rows are drawn. */
function listState() {
  return app.execute(`
    const area = document.querySelector('main.list');
    return {
      scrollTop: area.scrollTop,
      scrollHeight: area.scrollHeight,
      clientHeight: area.clientHeight,
      drawnRows: area.querySelectorAll('.peer-row').length,
      lastSection: [...area.querySelectorAll('[data-section-id]')].at(-1)?.dataset.sectionId ?? null,
    };`);
}

/** The first row wholly in sight, and its distance from the top of the list area. */
function firstVisibleRow() {
  return app.execute(`
    const area = document.querySelector('main.list');
    const top = area.getBoundingClientRect().top;
    const row = [...area.querySelectorAll('.peer-row')].find((row) => row.getBoundingClientRect().top >= top);
    return { key: row.dataset.rowKey, section: row.closest('[data-section-id]').dataset.sectionId, offset: row.getBoundingClientRect().top - top };`);
}

/** Waits until each of `keys` has been handled and the list has drawn. */
async function pressAndSettle(...keys) {
  await press(app, ...keys);
  await app.evaluate("await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));");
}

describe("a large account", () => {
  before(async () => {
    api = await startMockApi({ token, generate: shape });
    session = await launchApp(mkdtempSync(path.join(tmpdir(), "velmora-data-")));
    app = session.app;
    await signIn(app, api.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length > 0", { timeout: 30000 });
  });

  after(async () => {
    await session?.quit();
    api?.stop();
  });

  test("draws only the rows near the visible part, with the whole list's scroll height", async () => {
    const state = await listState();
    assert.ok(state.drawnRows > 0 && state.drawnRows < 200, JSON.stringify(state));
    // 3,000 rows of more than 30 px each.
    assert.ok(state.scrollHeight > 3000 * 30, JSON.stringify(state));
    // Names and systems of every length keep one row height, which the spacers assume.
    const heights = await app.execute(
      "return [...new Set([...document.querySelectorAll('main.list .peer-row')].map((row) => row.getBoundingClientRect().height))]",
    );
    assert.equal(heights.length, 1, JSON.stringify(heights));
  });

  test("End reaches the last row of the last section, in sight; Home the first header", async () => {
    await press(app, "/", Key.ArrowDown);
    const first = await focusedItem();
    assert.equal(first.kind, "row");
    await pressAndSettle(Key.End);
    const last = await focusedItem();
    assert.equal(last.kind, "row", JSON.stringify(last));
    assert.equal(last.position, last.size, JSON.stringify(last));
    assert.ok(last.inSight, JSON.stringify(last));
    const state = await listState();
    assert.equal(last.section, state.lastSection);
    assert.ok(state.scrollTop + state.clientHeight >= state.scrollHeight - 60, JSON.stringify(state));

    await pressAndSettle(Key.Home);
    const home = await focusedItem();
    assert.equal(home.kind, "header");
    assert.ok(home.inSight, JSON.stringify(home));
    assert.equal((await listState()).scrollTop, 0);
  });

  test("Page Down moves the focus a page at a time, keeping it in sight", async () => {
    await pressAndSettle(Key.ArrowDown);
    let before = await focusedItem();
    for (let i = 0; i < 5; i++) {
      await pressAndSettle(Key.PageDown);
      const now = await focusedItem();
      assert.equal(now.kind, "row", JSON.stringify(now));
      assert.ok(now.inSight, JSON.stringify(now));
      if (now.section === before.section) assert.ok(now.position > before.position + 3, JSON.stringify([before, now]));
      before = now;
    }
    const up = await (async () => {
      await pressAndSettle(Key.PageUp);
      return focusedItem();
    })();
    assert.ok(up.inSight && up.key !== before.key, JSON.stringify([before, up]));
  });

  test("far rows copy with Enter, with their check mark; far headers fold with Left and Right", async () => {
    await pressAndSettle(Key.End);
    // The last row with an address: a few rows up at most.
    for (let i = 0; i < 20 && (await app.execute("return !!document.activeElement.querySelector('button:disabled')")); i++) {
      await pressAndSettle(Key.ArrowUp);
    }
    await pressAndSettle(Key.Enter);
    await app.waitFor("return document.activeElement.querySelector('button[title=\"Copied!\"]') !== null");

    const height = (await listState()).scrollHeight;
    const header = await app.execute(
      "const block = document.activeElement.closest('[data-section-id]'); block.querySelector(':scope > button').focus(); return block.dataset.sectionId;",
    );
    await pressAndSettle(Key.ArrowLeft);
    assert.equal(await app.execute("return document.activeElement.getAttribute('aria-expanded')"), "false");
    assert.ok((await listState()).scrollHeight < height);
    await pressAndSettle(Key.ArrowRight);
    assert.equal(await app.execute("return document.activeElement.getAttribute('aria-expanded')"), "true");
    assert.equal((await focusedItem()).section, header);
    assert.equal((await listState()).scrollHeight, height);
  });

  test("Collapse all leaves every header, Expand all every row again", async () => {
    const height = (await listState()).scrollHeight;
    await app.execute("[...document.querySelectorAll('.fold-actions button')][1].click()");
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length === 0");
    assert.ok((await listState()).scrollHeight < 2000);
    await app.execute("[...document.querySelectorAll('.fold-actions button')][0].click()");
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length > 0");
    assert.equal((await listState()).scrollHeight, height);
  });

  test("a refresh from the refresh button keeps the scroll position, the first visible row and the focus", async () => {
    for (let i = 0; i < 20; i++) await press(app, Key.PageDown);
    await pressAndSettle(Key.ArrowDown);
    const focused = await focusedItem();
    const scrolled = await listState();
    const firstRow = await firstVisibleRow();
    assert.ok(scrolled.scrollTop > 1000, JSON.stringify(scrolled));

    // The button shows "…" while the refresh runs: watch for it to come and go.
    await app.execute(`
      const button = document.querySelector('button[aria-label=Refresh]');
      window.__refreshSeen = false;
      new MutationObserver(() => { if (button.disabled) window.__refreshSeen = true; })
        .observe(button, { attributes: true, childList: true, subtree: true, characterData: true });
      button.click();`);
    await app.waitFor(
      "return window.__refreshSeen && !document.querySelector('button[aria-label=Refresh]').disabled",
      { timeout: 30000 },
    );
    await app.evaluate("await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));");

    assert.equal((await listState()).scrollTop, scrolled.scrollTop);
    assert.deepEqual(await firstVisibleRow(), firstRow);
    assert.deepEqual(await focusedItem(), focused);
  });

  test("a new search text shows its results from the top", async () => {
    assert.ok((await listState()).scrollTop > 0);
    await fill(app, "input.search", "e");
    await app.evaluate("await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));");
    assert.equal((await listState()).scrollTop, 0);
    await fill(app, "input.search", "");
  });
});
