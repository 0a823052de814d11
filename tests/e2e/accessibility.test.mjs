// What a screen reader reads of the main screen, over the accessibility bus.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { Driver } from "./lib/webdriver.mjs";
import { automationBinary, waitForWindow, windowPid } from "./lib/desktop.mjs";
import { signIn } from "./lib/page.mjs";
import { startMockApi } from "./lib/mock_api.mjs";
import { nodes, waitForAccessible } from "./lib/accessibility.mjs";

const token = "vmp_e2e_a11y_token";
let api;
let driver;
let appPid;

describe("names a screen reader can use", () => {
  before(async () => {
    api = await startMockApi({ token });
    driver = await Driver.start({ XDG_DATA_HOME: mkdtempSync(path.join(tmpdir(), "velmora-data-")) });
    const app = await driver.launch(automationBinary);
    await signIn(app, api.url, token);
    const id = await waitForWindow("^127\\.0\\.0\\.1$");
    appPid = windowPid(id);
  });

  after(async () => {
    await driver?.stop();
    api?.stop();
  });

  test("buttons say what they do, rows and their buttons name their peer", async () => {
    const named = (role, name) => (all) => all.find((node) => node.role === role && node.name === name);
    const expected = [
      ["push button", "Refresh"],
      ["push button", "Sign out"],
      ["list item", "anna-laptop, connected, 100.92.0.10 · Ubuntu 22.04.4 LTS"],
      ["push button", "Favorite anna-laptop"],
      ["push button", "Copy 100.92.0.10 of anna-laptop"],
    ];
    for (const [role, name] of expected) {
      const node = await waitForAccessible(appPid, named(role, name), { what: `${role} "${name}"` });
      assert.equal(node.name, name);
    }
    // Section headers tell whether they are expanded.
    const header = await waitForAccessible(
      appPid,
      (all) => all.find((node) => node.role === "push button" && node.states.includes("expandable")),
      { what: "an expandable section header" },
    );
    assert.ok(header.states.includes("expanded"), JSON.stringify(header.states));
  });

  test("sections are groups named by their titles; rows tell their place within their section", async () => {
    const row = await waitForAccessible(
      appPid,
      (all) => all.find((node) => node.role === "list item" && node.name.startsWith("anna-laptop, connected, ")),
      { what: "anna-laptop's row" },
    );
    const { posinset, setsize } = row.attributes;
    assert.ok(Number(posinset) >= 1 && Number(posinset) <= Number(setsize), JSON.stringify(row.attributes));
    const group = await waitForAccessible(
      appPid,
      (all) => all.find((node) => node.name === "Developers" && node.role !== "push button" && node.role !== "list"),
      { what: "the Developers section's group" },
    );
    assert.ok(["grouping", "panel", "section"].includes(group.role), group.role);
    assert.ok(
      [...nodes(group)].some((node) => node.role === "list item" && node.name === row.name),
      "the row stands inside its section's group",
    );
  });
});
