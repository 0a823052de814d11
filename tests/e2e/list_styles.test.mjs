// The peer list's visual contract in the real webview: the computed style of
// every kind of list element against the values the list is drawn with.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { isDeepStrictEqual } from "node:util";
import { launchApp } from "./lib/session.mjs";
import { click, fill, signIn } from "./lib/page.mjs";
import { demoAccount, startMockApi } from "./lib/mock_api.mjs";

const token = "vmp_e2e_list_styles_token";
let api;
let session;
let app;

const white = "rgb(255, 255, 255)";
const muted = "rgb(155, 180, 194)";
const noBorder = { "border-top-style": "none", "border-left-style": "none" };
const noBackground = { "background-color": "rgba(0, 0, 0, 0)", "background-image": "none" };
const oneLine = { "white-space": "nowrap", overflow: "hidden", "text-overflow": "ellipsis" };
const header = {
  display: "flex",
  "align-items": "center",
  "column-gap": "8px",
  "border-top": "1px solid rgba(255, 255, 255, 0.12)",
  "border-bottom": "1px solid rgba(255, 255, 255, 0.12)",
  "border-left": "1px solid rgba(255, 255, 255, 0.12)",
  "border-right": "1px solid rgba(255, 255, 255, 0.12)",
  "border-top-left-radius": "8px",
  "border-bottom-right-radius": "8px",
  padding: "8px 10px",
  color: white,
  "text-align": "left",
  cursor: "pointer",
};
const star = { ...noBorder, ...noBackground, "font-size": "15px", padding: "0px", cursor: "pointer" };
const dot = { width: "8px", height: "8px", "border-top-left-radius": "50%", "border-bottom-right-radius": "50%" };
const copy = {
  ...noBorder,
  ...noBackground,
  "border-top-left-radius": "6px",
  "border-bottom-right-radius": "6px",
  padding: "4px",
  "justify-content": "center",
  "align-items": "center",
  color: muted,
};

// Each kind of element: how to find it in the list, and the values it is drawn with.
const elements = [
  ["the list", ":scope > div", { padding: "0px 10px 16px" }],
  ["a section block", "[data-section-id]", { "margin-bottom": "12px" }],
  [
    "the Favorites header",
    "[data-section-id=__favorites__] > button",
    { ...header, "background-color": "rgba(240, 193, 75, 0.12)" },
  ],
  [
    "a group header",
    "[data-section-id]:not([data-section-id=__favorites__]) > button",
    { ...header, "background-color": "rgba(255, 255, 255, 0.06)" },
  ],
  ["the marker", "[data-section-id] > button > span:nth-child(1)", { color: "rgb(183, 208, 220)" }],
  ["the title", "[data-section-id] > button > span:nth-child(2)", { "font-weight": "700", "font-size": "13px", "flex-grow": "1" }],
  [
    "the badge",
    "[data-section-id] > button > span:nth-child(3)",
    {
      "font-size": "11px",
      color: "rgb(213, 230, 238)",
      "background-color": "rgba(0, 0, 0, 0.35)",
      "border-top-left-radius": "999px",
      padding: "2px 8px",
      "font-variant-numeric": "tabular-nums",
    },
  ],
  ["a section body", "[data-section-id] > div", { "padding-left": "4px", "padding-top": "4px" }],
  [
    "a row",
    ".peer-row",
    {
      display: "grid",
      "column-gap": "8px",
      "align-items": "center",
      padding: "8px 4px",
      "border-bottom": "1px solid rgba(255, 255, 255, 0.06)",
    },
  ],
  ["a favourite's star", ".peer-row button[title=Unfavorite]", { ...star, color: "rgb(240, 193, 75)" }],
  ["another star", ".peer-row button[title=Favorite]", { ...star, color: "rgb(142, 171, 186)" }],
  ["a connected dot", ".peer-row[aria-label*=', connected, '] > span", { ...dot, "background-color": "rgb(43, 182, 115)" }],
  ["a disconnected dot", ".peer-row[aria-label*=', disconnected, '] > span", { ...dot, "background-color": "rgb(107, 127, 138)" }],
  ["the text block", ".peer-text", { "min-width": "0px" }],
  ["the name line", ".peer-text > div:nth-child(1)", { ...oneLine, color: white, "font-size": "13px", "font-weight": "600" }],
  ["the address line", ".peer-text > div:nth-child(2)", { ...oneLine, color: muted, "font-size": "11px" }],
  ["an enabled copy button", ".peer-row button[title^='Copy 1']", { ...copy, opacity: "1", cursor: "pointer" }],
  ["a disabled copy button", ".peer-row button:disabled", { ...copy, opacity: "0.35", cursor: "default" }],
];

/** The computed values of `properties` on the first element of the list matching `selector`. */
function computed(selector, properties) {
  return app.execute(
    `const element = document.querySelector('main.list').querySelector(arguments[0]);
     if (!element) return null;
     const style = getComputedStyle(element);
     return Object.fromEntries(arguments[1].map((name) => [name, style.getPropertyValue(name)]));`,
    selector,
    properties,
  );
}

/** The demo account and a peer whose name and system run far past the window, in scripts of taller fonts. */
function accountWithLongTexts() {
  const peers = JSON.parse(readFileSync(demoAccount, "utf8"));
  const long = {
    ...peers[0],
    id: "long-texts",
    name: `${"very-long-name-".repeat(12)}名前-ಹೆಸರು-🚀`,
    hostname: "long-texts",
    ip: "100.92.9.9",
    os: `${"An operating system with a long name ".repeat(6)}ไทย`,
  };
  const file = path.join(mkdtempSync(path.join(tmpdir(), "long-texts-")), "peers.json");
  writeFileSync(file, JSON.stringify([...peers, long]));
  return file;
}

describe("the list's computed styles", () => {
  before(async () => {
    api = await startMockApi({ token, peers: accountWithLongTexts() });
    session = await launchApp(mkdtempSync(path.join(tmpdir(), "velmora-data-")));
    app = session.app;
    await signIn(app, api.url, token);
    await app.waitFor("return document.querySelectorAll('main.list .peer-row').length > 0", { timeout: 15000 });
    // A favourite gives the Favorites header and a filled star.
    await click(app, "main.list .peer-row button[title=Favorite]");
    await app.waitFor("return !!document.querySelector('[data-section-id=__favorites__]')");
  });

  after(async () => {
    await session?.quit();
    api?.stop();
  });

  test("every kind of list element has the values it is drawn with", async () => {
    const wrong = [];
    for (const [name, selector, expected] of elements) {
      const actual = await computed(selector, Object.keys(expected));
      if (!actual) wrong.push(`${name}: nothing matches ${selector}`);
      else if (!isDeepStrictEqual(actual, expected)) wrong.push(`${name}: ${JSON.stringify(actual)}`);
    }
    assert.deepEqual(wrong, []);
  });

  test("the row's grid has the columns 22px, 10px, the rest and the copy button's width", async () => {
    const columns = await app.execute(`
      const row = document.querySelector('main.list .peer-row');
      return [getComputedStyle(row).gridTemplateColumns, row.lastElementChild.getBoundingClientRect().width,
              row.clientWidth - parseFloat(getComputedStyle(row).paddingLeft) * 2];`);
    const [template, copyWidth, inner] = columns;
    const tracks = template.split(" ").map(parseFloat);
    assert.equal(tracks.length, 4, template);
    assert.deepEqual(tracks.slice(0, 2), [22, 10]);
    assert.ok(Math.abs(tracks[3] - copyWidth) < 0.5, JSON.stringify(columns));
    assert.ok(Math.abs(tracks.reduce((a, b) => a + b) + 3 * 8 - inner) < 1, JSON.stringify(columns));
  });

  test("a row with long names in other scripts keeps the height of every other row, its texts cut", async () => {
    const rows = await app.execute(`
      return [...document.querySelectorAll('main.list .peer-row')].map((row) => {
        const name = row.querySelector('.peer-text > div');
        return { id: row.dataset.peerId, height: row.getBoundingClientRect().height, cut: name.scrollWidth > name.clientWidth };
      });`);
    const long = rows.filter((row) => row.id === "long-texts");
    assert.ok(long.length > 0 && long.every((row) => row.cut), JSON.stringify(long));
    assert.deepEqual([...new Set(rows.map((row) => row.height))], [rows[0].height]);
  });

  test("the copy button draws its icon in its text colour: the copy symbol, then the check mark after a copy", async () => {
    const icon = () =>
      app.execute(`
        const button = document.querySelector("main.list .peer-row button[title^='Cop']:not(:disabled)");
        const before = getComputedStyle(button, '::before');
        const mask = before.getPropertyValue('mask-image') || before.getPropertyValue('-webkit-mask-image');
        return { width: before.width, height: before.height, fill: before.backgroundColor, color: getComputedStyle(button).color,
                 mask: mask.includes('M5 13l4 4L19 7') ? 'check' : mask.includes('<rect') || mask.includes('%3Crect') ? 'copy' : mask };`);
    const plain = await icon();
    assert.deepEqual(plain, { width: "14px", height: "14px", fill: muted, color: muted, mask: "copy" });
    await click(app, "main.list .peer-row button[title^='Copy 1']");
    await app.waitFor("return !!document.querySelector('main.list .peer-copy.copied')");
    const copied = await icon();
    assert.deepEqual(copied, { width: "14px", height: "14px", fill: "rgb(43, 182, 115)", color: "rgb(43, 182, 115)", mask: "check" });
  });

  test('an empty Favorites section says "No matching clients" in its style', async () => {
    await fill(app, "input.search", "no peer is called this");
    await app.waitFor("return !!document.querySelector('main.list .section-empty')");
    const line = await app.execute("return document.querySelector('main.list .section-empty').textContent");
    assert.equal(line, "No matching clients");
    assert.deepEqual(await computed(".section-empty", ["color", "font-size", "padding"]), {
      color: muted,
      "font-size": "12px",
      padding: "8px",
    });
    await fill(app, "input.search", "");
  });
});
