// Export in the real application: Ctrl+E and "Export…" write the peers shown
// as CSV to the file that the automation build's save dialog answers
// (VELMORA_AUTOMATION_SAVE_PATH), created as the umask says, and the notice
// at the foot of the window says how many were written.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import {
  existsSync,
  mkdtempSync,
  readFileSync,
  rmSync,
  statSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, signIn } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";
import { chord, Key } from "./lib/keys.mjs";

const token = "vmp_e2e_export_token";
const scratch = mkdtempSync(path.join(tmpdir(), "velmora-export-"));
const dataHome = path.join(scratch, "data");
const savePath = path.join(scratch, "exports", "peers.csv");

const ops = { id: "g-ops", name: "Ops", peers_count: 2 };
const web = {
  ...apiPeer("p-web", "web-1", true, "100.64.0.11", [ops]),
  dns_label: "web-1.velmora.test",
};
const db = {
  ...apiPeer("p-db", "db-1", false, "100.64.0.12", [ops]),
  version: "0.30.1",
};
// A name a spreadsheet would run, with a line break and a comma in it.
const formula = apiPeer(
  "p-formula",
  "=cmd|' /C calc'!A0\n,x",
  true,
  "100.64.0.13",
);
let server;
let session;
let app;

/** The file's text once it exists. */
async function written(file) {
  for (let i = 0; i < 100 && !existsSync(file); i++) await sleep(100);
  assert.ok(existsSync(file), `nothing was written to ${file}`);
  return readFileSync(file, "utf8");
}

async function exportThroughDialog(form, where) {
  await app.waitFor("return !!document.querySelector('.export-dialog')");
  await app.execute(
    `for (const label of document.querySelectorAll('.export-dialog label')) {
       if (label.textContent === arguments[0] || label.textContent === arguments[1]) label.querySelector('input').click();
     }
     document.querySelector('.export-dialog button[type=submit]').click();
     return null;`,
    form,
    where,
  );
}

const noticeText = () =>
  app.execute(
    "return document.querySelector('.notice-slot .action-notice')?.textContent ?? null",
  );

describe("Export", () => {
  before(async () => {
    server = await startAccountServer(token, [web, db, formula]);
    session = await launchApp(dataHome, {
      VELMORA_AUTOMATION_SAVE_PATH: savePath,
    });
    app = session.app;
    await signIn(app, server.url, token);
    await app.waitFor(
      "return document.querySelectorAll('main.list .peer-row').length === 3",
      { timeout: 15000 },
    );
  });

  after(async () => {
    await session?.quit();
    server?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  test("Ctrl+E to CSV writes the expected file, created as the umask says", async () => {
    await chord(app, Key.Control, "e");
    await exportThroughDialog("CSV", "A file…");
    const rows = (await written(savePath)).split("\r\n");
    assert.deepEqual(rows.slice(0, 1), [
      "id,name,hostname,ip,ipv6,connected,last_seen,os,dns_label,groups,version,city_name,country_code",
    ]);
    assert.deepEqual(rows.slice(1).sort(), [
      "",
      "p-db,db-1,db-1,100.64.0.12,,false,,Linux,,Ops,0.30.1,,",
      `p-formula,"'=cmd|' /C calc'!A0\n,x","'=cmd|' /C calc'!A0\n,x",100.64.0.13,,true,,Linux,,,,,`,
      "p-web,web-1,web-1,100.64.0.11,,true,,Linux,web-1.velmora.test,Ops,,,",
    ]);
    assert.equal(statSync(savePath).mode & 0o777, 0o666 & ~process.umask());
    await app.waitFor(
      "return !!document.querySelector('.notice-slot .action-notice')",
    );
    assert.equal(await noticeText(), "Exported 3 peers");
  });

  test('"Export…" in the account menu writes only the peers shown, replacing the file', async () => {
    writeFileSync(savePath, "an older export\n");
    // Connected only, as the "c" key turns it on.
    await click(app, "button[aria-pressed]");
    await app.waitFor(
      "return document.querySelectorAll('main.list .peer-row').length === 2",
    );
    await click(app, "button.app-title");
    await app.waitFor("return !!document.querySelector('.account-menu')");
    await app.execute(
      "[...document.querySelectorAll('.account-menu [role=menuitem]')].find((item) => item.textContent === 'Export…').click(); return null;",
    );
    await exportThroughDialog("CSV", "A file…");
    for (
      let i = 0;
      i < 50 && readFileSync(savePath, "utf8").startsWith("an older");
      i++
    )
      await sleep(100);
    const ids = readFileSync(savePath, "utf8")
      .split("\r\n")
      .slice(1, -1)
      .map((row) => row.split(",")[0])
      .sort();
    assert.deepEqual(ids, ["p-formula", "p-web"]);
  });
});
