// A settings file of two accounts that the app will not read as it stands:
// one over 16 MiB, another user's, a FIFO, links that lead elsewhere, and a
// link into a folder of dotfiles, which is read and written through. Each
// start says in the sign-in form what happened and where the old file is;
// after a sign-in nothing of the old file is lost, and both keyring items
// are still there.
import { describe, test, before, after } from "./lib/bounded.mjs";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import {
  chownSync,
  existsSync,
  lstatSync,
  mkdirSync,
  mkdtempSync,
  readFileSync,
  readlinkSync,
  rmSync,
  symlinkSync,
  truncateSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { launchApp } from "./lib/session.mjs";
import { click, signIn, text } from "./lib/page.mjs";
import { apiPeer, startAccountServer } from "./lib/account_server.mjs";

const APPLICATION = "com.quendal.velmora-clients";
const homeToken = "vmp_e2e_settings_file_home";
const workToken = "vmp_e2e_settings_file_work";
const anotherUser = 4242;
const home = [apiPeer("p-web", "web-1", true, "100.64.0.11")];
const work = [apiPeer("p-api", "api-1", true, "100.64.1.11")];

let server;
let session;
let app;
/** The bytes of a settings file that lists both accounts. */
let twoAccounts;
const dataHomes = [];

function freshDataHome() {
  const dataHome = mkdtempSync(path.join(tmpdir(), "velmora-data-"));
  dataHomes.push(dataHome);
  return dataHome;
}

const folderOf = (dataHome) => path.join(dataHome, APPLICATION);
const fileOf = (dataHome) => path.join(folderOf(dataHome), "settings.json");

async function launch(dataHome) {
  session = await launchApp(dataHome);
  app = session.app;
}

async function quit() {
  await session?.quit();
  session = app = undefined;
}

/** Waits until the file at `file`, read as JSON, passes `check`. */
async function fileWhere(file, check, what) {
  let stored;
  for (let i = 0; i < 100; i++) {
    try {
      stored = JSON.parse(readFileSync(file, "utf8"));
      if (check(stored)) return stored;
    } catch {
      // Caught mid-write, or not there yet.
    }
    await sleep(100);
  }
  throw new Error(`${file} never ${what}: ${JSON.stringify(stored)}`);
}

/** The tokens the keyring holds for the app at the URL, and that of the item with the account attribute "2". */
function keyring(apiUrl) {
  const search = (...attributes) => {
    try {
      return execFileSync("secret-tool", ["search", "--all", "application", APPLICATION, "api_url", apiUrl, ...attributes], {
        encoding: "utf8",
        stdio: ["ignore", "pipe", "ignore"],
      });
    } catch {
      return "";
    }
  };
  const secrets = (output) => [...output.matchAll(/^secret = (.*)$/gm)].map((match) => match[1]).sort();
  return { all: secrets(search()), second: secrets(search("account", "2")) };
}

const bothItems = () => [homeToken, workToken].sort();
const listed = (stored) => stored.accounts?.list?.map((entry) => entry.id) ?? [];

/**
 * Each shape is made in a fresh data folder holding the folder of the app;
 * `dotfiles` is a folder beside it where a link may lead. `make` puts the
 * shape at `file` and answers the link target the line names, if any.
 */
const kept = "; the next save keeps it as {file}.corrupt.";
const replacesLink = "; the next save replaces the link and leaves {target} as it is.";
const shapes = [
  {
    name: "a file over 16 MiB",
    make: ({ file }) => {
      writeFileSync(file, twoAccounts);
      truncateSync(file, 16 * 1024 * 1024 + 1);
    },
    line: "The settings file {file} was not read (it is over 16 MiB)" + kept,
    after: "kept",
  },
  {
    name: "another user's file",
    make: ({ file }) => {
      writeFileSync(file, twoAccounts);
      chownSync(file, anotherUser, anotherUser);
    },
    line: "The settings file {file} was not read (it belongs to another user)" + kept,
    after: "kept",
  },
  {
    name: "a FIFO",
    make: ({ file }) => execFileSync("mkfifo", [file]),
    line: "The settings file {file} was not read (it is not a regular file); the next save replaces it.",
    after: "replaced",
  },
  {
    name: "a link to /dev/zero",
    make: ({ file }) => symlinkSync("/dev/zero", file),
    line: "The settings file {file} was not read (it is a link to {target}, which is not a regular file of yours)" + replacesLink,
    after: "replaced",
  },
  {
    name: "a link to nothing",
    make: ({ file, dotfiles }) => symlinkSync(path.join(dotfiles, "gone.json"), file),
    line: "The settings file {file} was not read (it is a link to {target}, which does not exist)" + replacesLink,
    after: "replaced",
  },
  {
    name: "a link to another user's file",
    make: ({ file, dotfiles }) => {
      const target = path.join(dotfiles, "velmora.json");
      writeFileSync(target, twoAccounts);
      chownSync(target, anotherUser, anotherUser);
      symlinkSync(target, file);
    },
    line: "The settings file {file} was not read (it is a link to {target}, which is not a regular file of yours)" + replacesLink,
    after: "replaced",
  },
];

describe("A settings file the app will not read", () => {
  before(async () => {
    server = await startAccountServer(homeToken, home);
    server.account(workToken, work);
    // Two accounts at one URL: the second has a keyring item of its own.
    const dataHome = freshDataHome();
    await launch(dataHome);
    await signIn(app, server.url, homeToken);
    await app.waitFor("return !!document.querySelector('.peer-row[data-peer-id=\"p-web\"]')", { timeout: 15000 });
    await click(app, "button.app-title");
    await app.waitFor("return !!document.querySelector('[role=menu]')");
    await app.execute(
      "[...document.querySelectorAll('[role=menu] button')].find((b) => b.textContent === 'Add account…').click(); return null;",
    );
    await signIn(app, server.url, workToken);
    await fileWhere(fileOf(dataHome), (stored) => listed(stored).length === 2, "listed two accounts");
    await quit();
    twoAccounts = readFileSync(fileOf(dataHome));
    assert.deepEqual(keyring(server.url).all, bothItems());
  });

  after(async () => {
    await quit();
    server?.stop();
    for (const dataHome of dataHomes) rmSync(dataHome, { recursive: true, force: true });
  });

  for (const shape of shapes) {
    test(`${shape.name}: the sign-in form says so, and a sign-in loses nothing`, async () => {
      const dataHome = freshDataHome();
      const dotfiles = path.join(dataHome, "dotfiles");
      const file = fileOf(dataHome);
      mkdirSync(folderOf(dataHome), { mode: 0o700 });
      mkdirSync(dotfiles);
      shape.make({ file, dotfiles });
      const before = lstatSync(file);
      const target = before.isSymbolicLink() ? readlinkSync(file) : null;
      const targetBytes = target && existsSync(target) && lstatSync(target).isFile() ? readFileSync(target) : null;

      await launch(dataHome);
      const line = await app.waitFor("return document.querySelector('form.auth-form .error')?.textContent", {
        timeout: 15000,
      });
      assert.equal(line, shape.line.replaceAll("{file}", file).replaceAll("{target}", target));

      await signIn(app, server.url, homeToken);
      await app.waitFor("return !!document.querySelector('.peer-row[data-peer-id=\"p-web\"]')", { timeout: 15000 });
      const stored = await fileWhere(file, (s) => s.credentials?.apiUrl === server.url, "named the account");
      await quit();

      assert.ok(lstatSync(file).isFile(), "a regular file stands at the path");
      assert.deepEqual(listed(stored), [], "one account, as a file without accounts writes it");
      if (shape.after === "kept") {
        const corrupt = lstatSync(`${file}.corrupt`);
        assert.deepEqual([corrupt.ino, corrupt.uid, corrupt.size], [before.ino, before.uid, before.size]);
        const old = readFileSync(`${file}.corrupt`);
        assert.deepEqual(old.subarray(0, twoAccounts.length), twoAccounts, "the old file, both accounts in it");
      } else {
        assert.equal(existsSync(`${file}.corrupt`), false);
      }
      if (targetBytes) assert.deepEqual(readFileSync(target), targetBytes, "what the link led to is left alone");
      if (target && !targetBytes) assert.equal(existsSync(target) && lstatSync(target).isFile(), false);
      // The sign-in replaced the first account's item with its own token; the second's stays for the old file.
      assert.deepEqual(keyring(server.url).all, bothItems());
      assert.deepEqual(keyring(server.url).second, [workToken]);
    });
  }

  test("a link into a folder of dotfiles is read, and a change replaces the file it leads to", async () => {
    const dataHome = freshDataHome();
    const dotfiles = path.join(dataHome, "dotfiles");
    const file = fileOf(dataHome);
    const target = path.join(dotfiles, "velmora.json");
    mkdirSync(folderOf(dataHome), { mode: 0o700 });
    mkdirSync(dotfiles, { mode: 0o755 });
    writeFileSync(target, twoAccounts, { mode: 0o644 });
    symlinkSync(target, file);

    await launch(dataHome);
    await app.waitFor("return !!document.querySelector('.peer-row')", { timeout: 15000 });
    assert.equal(await text(app, "form.auth-form .error"), null);
    assert.equal(await text(app, "button.app-title"), "127.0.0.1 (2) ▾", "both accounts, the second one shown");

    await click(app, '.peer-row[data-peer-id="p-api"] button[title=Favorite]');
    const stored = await fileWhere(target, (s) => s.accounts?.list?.[1]?.favorites?.length === 1, "held the favourite");
    await quit();

    assert.deepEqual(listed(stored), ["1", "2"]);
    assert.equal(readlinkSync(file), target, "the link stays");
    assert.equal(lstatSync(target).mode & 0o777, 0o600);
    assert.equal(lstatSync(dotfiles).mode & 0o777, 0o755, "the dotfiles folder is left as it is");
    assert.equal(existsSync(`${file}.corrupt`), false);
    assert.deepEqual(keyring(server.url).all, bothItems());
  });
});
