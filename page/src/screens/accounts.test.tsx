import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { timeOfDay } from "../model/timeOfDay";
import type { Credentials, Peer } from "../model/types";
import { invoke } from "../native/bridge";
import { NATIVE_MESSAGE_EVENT } from "../native/nativeMessages";
import { ACCOUNTS_KEY, CREDENTIALS_KEY, createSettings } from "../native/settings";
import { NO_TOKEN_TEXT } from "../state/accountFeeds";
import { elapse, press, settle } from "../testing/interaction";
import { startApp } from "../testing/app";
import { peer } from "../testing/peers";
import { NOTIFY_AFTER_ITEMS } from "./AccountMenu";
import { ALREADY_SIGNED_IN, App, REFRESH_INTERVAL_MS } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

// Two accounts on one server (two tokens), and one elsewhere.
const HOME: Credentials = { apiUrl: "https://mesh.example.com", token: "vmp_home" };
const WORK: Credentials = { apiUrl: "https://mesh.example.com", token: "vmp_work" };
const OTHER: Credentials = { apiUrl: "https://other.example.com", token: "vmp_other" };

const web = (connected = true) => peer("p-web", { name: "web-1", connected, ip: "100.64.0.11" });
const db = (connected = true) => peer("p-db", { name: "db-7", connected });

/**
 * The native side: each token's server answers with `answers[token]` (an
 * Error fails it), the kept lists are by account ("" for the first at a URL),
 * and every call is noted.
 */
function backend(answers: Record<string, Peer[] | Error>, kept: Record<string, Peer[]> = {}) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
    calls.push({ command, args });
    switch (command) {
      case "fetch_peers": {
        const answer = answers[args.token as string] ?? new Error("401 Unauthorized");
        return answer instanceof Error ? Promise.reject(answer.message) : Promise.resolve(answer);
      }
      case "get_server_name":
        return Promise.resolve(new URL(args.apiUrl as string).hostname);
      case "load_kept_list": {
        const peers = kept[`${args.apiUrl} ${args.account}`];
        return Promise.resolve(peers ? { peers, savedAt: Date.now() - 60_000 } : null);
      }
      default:
        return Promise.resolve(null);
    }
  }) as typeof invoke);
  return {
    calls,
    answers,
    of: (command: string) => calls.filter((c) => c.command === command).map((c) => c.args),
    /** The tokens of the refreshes so far, in order. */
    fetched: () => calls.filter((c) => c.command === "fetch_peers").map((c) => c.args.token),
  };
}

const start = startApp;

const titleButton = () => document.querySelector<HTMLButtonElement>("button.app-title")!;
const rows = () => [...document.querySelectorAll(".peer-row")].map((row) => row.getAttribute("data-peer-id"));
const keptLine = () => document.querySelector(".kept-list")?.textContent ?? null;
const header = (title: string) => screen.getByText(title).closest("button")!;
const last = <T,>(list: T[]): T => list[list.length - 1];
const search = () => screen.getByPlaceholderText("Search…") as HTMLInputElement;

function openMenu() {
  fireEvent.click(titleButton());
  return screen.getByRole("menu");
}

async function choose(item: string) {
  fireEvent.click(within(openMenu()).getByText(item));
  await settle();
}

async function addAccount(credentials: Credentials) {
  await choose("Add account…");
  fireEvent.input(screen.getByLabelText("Management API URL"), { target: { value: credentials.apiUrl } });
  fireEvent.input(screen.getByLabelText("Access token"), { target: { value: credentials.token } });
  fireEvent.submit(screen.getByLabelText("Management API URL").closest("form")!);
  await settle();
}

/** The tray's last quick menu: the accounts it lists as "name*" for the active one. */
function trayAccounts(native: ReturnType<typeof backend>): string[] {
  const menu = last(native.of("update_tray"));
  return (JSON.parse(menu.accounts as string) as { name: string; active: boolean }[]).map(
    (account) => account.name + (account.active ? "*" : ""),
  );
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2024, 4, 6, 10, 54, 30));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("adding an account", () => {
  it("shows the sign-in form with Cancel, which goes back to the account shown", async () => {
    backend({ vmp_home: [web()] });
    await start({ accounts: [HOME] });
    await choose("Add account…");
    expect(screen.getByLabelText("Management API URL")).toBeTruthy();
    expect((screen.getByLabelText("Access token") as HTMLInputElement).value).toBe("");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(rows()).toEqual(["p-web"]);
  });

  it("connects a second account at the same server and shows it, leaving the first signed in", async () => {
    const native = backend({ vmp_home: [web()], vmp_work: [db()] });
    const settings = await start({ accounts: [HOME] });
    await addAccount(WORK);
    expect(native.of("test_connection")).toEqual([WORK]);
    expect(settings.addAccount).toHaveBeenCalledWith(WORK);
    expect(rows()).toEqual(["p-db"]);
    // Both accounts are on the same server: the second goes by its number.
    expect(titleButton().textContent).toBe("mesh.example.com (2) ▾");
    expect(last(native.of("window:set_title"))).toEqual({ title: "mesh.example.com (2)" });

    // Only the account shown refreshes: the first holds no watched peers.
    const before = native.fetched().length;
    await elapse(REFRESH_INTERVAL_MS);
    expect(native.fetched().slice(before)).toEqual(["vmp_work"]);
  });

  it.each([
    { name: "as it is signed in", apiUrl: HOME.apiUrl },
    { name: "spelt with a trailing slash, a space and the host in capitals", apiUrl: "https://Mesh.Example.com/ " },
  ])(
    "refuses the credentials of an account already signed in, $name, without asking the server",
    async ({ apiUrl }) => {
      const native = backend({ vmp_home: [web()] });
      const settings = await start({ accounts: [HOME] });
      await addAccount({ apiUrl, token: HOME.token });
      expect(document.querySelector(".error")!.textContent).toBe(ALREADY_SIGNED_IN);
      expect(native.of("test_connection")).toEqual([]);
      expect(settings.addAccount).not.toHaveBeenCalled();
    },
  );
});

describe("switching", () => {
  it("by the menu shows the kept list at once, refreshes, and keeps the search and each account's folding", async () => {
    const native = backend({ vmp_home: [web()], vmp_work: [db(), web()] }, { "https://mesh.example.com 2": [db()] });
    const settings = await start({ accounts: [HOME, WORK] });
    fireEvent.input(search(), { target: { value: "-" } });
    fireEvent.click(header("Ungrouped"));
    expect(rows()).toEqual([]);

    // The server does not answer: the kept list stays in sight.
    native.answers.vmp_work = new Error("timed out");
    await choose("mesh.example.com (2)");
    expect(settings.activateAccount).toHaveBeenCalledWith("2");
    expect(last(native.of("load_kept_list"))).toEqual({ apiUrl: HOME.apiUrl, account: "2" });
    expect(rows()).toEqual(["p-db"]);
    expect(keptLine()).not.toBeNull();
    expect(search().value).toBe("-");
    expect(last(native.fetched())).toBe("vmp_work");

    native.answers.vmp_work = [db(), web()];
    fireEvent.click(screen.getByTitle("Refresh"));
    await settle();
    expect(rows().sort()).toEqual(["p-db", "p-web"]);
    expect(keptLine()).toBeNull();
    // Back to the first account: its Ungrouped section is still folded.
    await choose("mesh.example.com");
    expect(header("Ungrouped").getAttribute("aria-expanded")).toBe("false");
  });

  it("by Ctrl+1 … Ctrl+9 and by the tray's message; a number past the accounts does nothing", async () => {
    const native = backend({ vmp_home: [web()], vmp_work: [db()], vmp_other: [] });
    await start({ accounts: [HOME, WORK, OTHER] });
    expect(press("2", { ctrlKey: true })).toBe(true);
    await settle();
    expect(rows()).toEqual(["p-db"]);
    press("9", { ctrlKey: true });
    await settle();
    expect(rows()).toEqual(["p-db"]);

    window.dispatchEvent(new CustomEvent(NATIVE_MESSAGE_EVENT, { detail: { kind: "switch-account", account: "1" } }));
    await settle();
    expect(rows()).toEqual(["p-web"]);
    // A message the page does not know changes nothing.
    window.dispatchEvent(
      new CustomEvent(NATIVE_MESSAGE_EVENT, { detail: { kind: "switch-account", account: "../3" } }),
    );
    await settle();
    expect(rows()).toEqual(["p-web"]);
    expect(trayAccounts(native)).toEqual(["mesh.example.com*", "mesh.example.com (2)", "other.example.com"]);
  });
});

describe("with one account", () => {
  it("offers only the account and Add account…, and lists no accounts in the tray", async () => {
    const native = backend({ vmp_home: [web()] });
    await start({ accounts: [HOME] });
    expect(titleButton().textContent).toBe("mesh.example.com");
    expect(
      within(openMenu())
        .getAllByRole(/^menuitem/)
        .map((item) => item.textContent),
    ).toEqual([
      "mesh.example.com",
      "Add account…",
      "Activity",
      "Export…",
      "Notify when peers join or leave",
      ...NOTIFY_AFTER_ITEMS.map((item) => item.label),
      "Dark",
      "Follow the desktop",
      "About Velmora Clients",
    ]);
    expect(last(native.of("update_tray"))!.accounts).toBe("[]");
    expect(native.of("window:set_title")).toEqual([{ title: "mesh.example.com" }]);
  });
});

describe("names", () => {
  it("are the window title from two accounts on, and a rename shows everywhere", async () => {
    const native = backend({ vmp_home: [web()], vmp_work: [db()] });
    const settings = await start({ accounts: [HOME, { ...WORK, name: "Work" }], activeId: "2" });
    expect(titleButton().textContent).toBe("Work ▾");
    expect(last(native.of("window:set_title"))).toEqual({ title: "Work" });

    await choose("Rename…");
    fireEvent.input(screen.getByLabelText("Account name"), { target: { value: " Office\n" } });
    fireEvent.submit(screen.getByLabelText("Account name").closest("form")!);
    await settle();
    expect(settings.renameAccount).toHaveBeenCalledWith("2", "Office");
    expect(titleButton().textContent).toBe("Office ▾");
    expect(last(native.of("window:set_title"))).toEqual({ title: "Office" });
    expect(trayAccounts(native)).toEqual(["mesh.example.com", "Office*"]);
  });
});

describe("signing out", () => {
  it("of one of two leaves the other active, and of the last shows the form", async () => {
    const native = backend({ vmp_home: [web()], vmp_work: [db()] });
    const settings = await start({ accounts: [HOME, WORK], activeId: "2" });
    fireEvent.click(screen.getByTitle("Sign out"));
    await settle();
    expect(settings.removeAccount).toHaveBeenCalledWith("2", "1");
    expect(native.of("delete_kept_list")).toEqual([{ apiUrl: HOME.apiUrl, account: "2" }]);
    expect(rows()).toEqual(["p-web"]);
    expect(titleButton().textContent).toBe("mesh.example.com");
    expect(last(native.of("update_tray"))!.accounts).toBe("[]");

    fireEvent.click(screen.getByTitle("Sign out"));
    await settle();
    expect(settings.removeAccount).toHaveBeenLastCalledWith("1", null);
    expect(screen.getByLabelText("Access token")).toBeTruthy();
    expect(last(native.of("window:set_title"))).toEqual({ title: "Velmora Clients" });
  });
});

describe("watched peers in every account", () => {
  it("refresh an account in the background, name it in notifications and its failure only in the menu", async () => {
    const native = backend({ vmp_home: [web()], vmp_work: [db()] });
    await start({ accounts: [HOME, { ...WORK, name: "Work", watched: ["p-db"] }] });
    expect(native.fetched().sort()).toEqual(["vmp_home", "vmp_work"]);

    native.answers.vmp_work = [db(false)];
    await elapse(REFRESH_INTERVAL_MS);
    expect(native.of("show_notification")).toEqual([{ summary: "\u2068db-7\u2069 disconnected · Work", body: "" }]);

    native.answers.vmp_work = new Error("connection refused");
    await elapse(REFRESH_INTERVAL_MS);
    expect(document.querySelector(".banner")).toBeNull();
    const item = within(openMenu()).getByText("Work").closest("button")!;
    expect(item.textContent).toBe(`Workunreachable since ${timeOfDay(new Date())}`);
    // The tray follows the account shown.
    expect(JSON.parse(last(native.of("update_tray"))!.favorites as string)).toEqual([]);
    expect(last(native.of("update_tray"))!.total).toBe("1");
  });
});

describe("the All accounts view", () => {
  const blocks = () => [...document.querySelectorAll(".section-header.account")].map((heading) => heading.textContent);
  const blockLines = () => [...document.querySelectorAll(".account-line")].map((line) => line.textContent);

  it("is offered from two accounts on, lists each account's sections under its name, and is kept", async () => {
    const native = backend({ vmp_home: [web(), db()], vmp_work: [db(false)], vmp_other: [] });
    const settings = await start({ accounts: [HOME, { ...WORK, name: "Work" }, OTHER] });
    await choose("All accounts");
    expect(settings.saveAllView).toHaveBeenCalledWith(true);
    expect(titleButton().textContent).toBe("All accounts ▾");
    expect(last(native.of("window:set_title"))).toEqual({ title: "All accounts" });
    expect(document.querySelector(".app-sub")!.textContent).toMatch(/^2\/3 connected/);
    expect(blocks()).toEqual(["▾mesh.example.com2/2", "▾Work0/1", "▾other.example.com0/0"]);
    // Every row and section carries its account: the same peer id in two accounts is two rows.
    expect(rows()).toEqual(["1/p-db", "1/p-web", "2/p-db"]);
    expect(within(openMenu()).getByText("All accounts").closest("button")!.getAttribute("aria-checked")).toBe("true");
    expect(within(screen.getByRole("menu")).queryByText("Rename…")).toBeNull();
    // The tray keeps following the active account.
    expect(trayAccounts(native)).toEqual(["mesh.example.com*", "Work", "other.example.com"]);
  });

  it("counts every account in the tray as in the top bar, with the favourites of the account shown last", async () => {
    const x = peer("p-x", { name: "x", connected: true, ip: "100.64.0.20" });
    const native = backend({ vmp_home: [web(), db()], vmp_work: [db(false), x] });
    await start({ accounts: [HOME, { ...WORK, name: "Work", favorites: ["p-x", "p-db"] }], activeId: "2" });
    const tray = () => {
      const { connected, total, favorites } = last(native.of("update_tray"));
      const names = (JSON.parse(favorites as string) as { name: string }[]).map((f) => f.name);
      return `${connected}/${total} ${names.join(",")}`;
    };
    expect(tray()).toBe("1/2 x,db-7");

    await choose("All accounts");
    expect(document.querySelector(".app-sub")!.textContent).toMatch(/^3\/4 connected/);
    expect(tray()).toBe("3/4 x,db-7");
    // An account's refresh changes the totals, in the top bar and the tray alike.
    native.answers.vmp_home = [web()];
    await elapse(REFRESH_INTERVAL_MS);
    expect(document.querySelector(".app-sub")!.textContent).toMatch(/^2\/3 connected/);
    expect(tray()).toBe("2/3 x,db-7");

    await choose("Work");
    expect(tray()).toBe("1/2 x,db-7");
  });

  it("answers one search across the accounts, and says which have no match", async () => {
    backend({ vmp_home: [web(), db()], vmp_work: [db(false)], vmp_other: [web()] });
    await start({ accounts: [HOME, WORK, OTHER], allView: true });
    fireEvent.input(search(), { target: { value: "db-7" } });
    expect(rows()).toEqual(["1/p-db", "2/p-db"]);
    expect(blockLines()[2]).toBe("No matches.");
  });

  it("stars, watches and folds in the account of the row, and every account refreshes", async () => {
    const native = backend({ vmp_home: [web(), db()], vmp_work: [db()] });
    const settings = await start({ accounts: [HOME, WORK], allView: true });
    const starOf = (id: string) =>
      document.querySelector(`.peer-row[data-peer-id="${id}"]`)!.querySelector<HTMLButtonElement>(".peer-star")!;
    fireEvent.click(starOf("2/p-db"));
    await settle();
    expect(settings.saveFavorites).toHaveBeenCalledWith("2", ["p-db"]);
    // A star in one account never shows on the same id in another.
    expect(starOf("2/p-db").className).toContain("starred");
    expect(starOf("1/p-db").className).not.toContain("starred");
    expect(blocks()).toEqual(["▾mesh.example.com2/2", "▾mesh.example.com (2)1/1"]);

    // Folding an account hides its sections; its heading stays.
    fireEvent.click(screen.getByText("mesh.example.com (2)").closest("button")!);
    expect(rows()).toEqual(["1/p-db", "1/p-web"]);

    const before = native.fetched().length;
    await elapse(REFRESH_INTERVAL_MS);
    expect(native.fetched().slice(before).sort()).toEqual(["vmp_home", "vmp_work"]);
  });

  it("shows a failing account's error in its own block, not as the banner", async () => {
    backend({ vmp_home: [web()], vmp_work: new Error("The server could not be reached.") });
    await start({ accounts: [HOME, WORK], allView: true });
    expect(document.querySelector(".banner")).toBeNull();
    const failing = document.querySelector(".account-line.failing")!;
    expect(failing.textContent).toBe("The server could not be reached.");
    expect(failing.closest("[data-section-id]")!.getAttribute("data-section-id")).toBe("account:2");
  });

  it("ends by choosing an account, by Ctrl+1, and by signing out down to one account", async () => {
    const native = backend({ vmp_home: [web()], vmp_work: [db()] });
    const settings = await start({ accounts: [HOME, { ...WORK, name: "Work" }], activeId: "2", allView: true });
    expect(screen.getByRole("button", { name: "Sign out of Work" })).toBeTruthy();
    press("1", { ctrlKey: true });
    await settle();
    expect(settings.saveAllView).toHaveBeenLastCalledWith(false);
    expect(rows()).toEqual(["p-web"]);
    expect(last(native.of("window:set_title"))).toEqual({ title: "mesh.example.com" });

    press("0", { ctrlKey: true });
    await settle();
    expect(blocks()).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "Sign out of mesh.example.com" }));
    await settle();
    expect(settings.removeAccount).toHaveBeenCalledWith("1", "2");
    expect(blocks()).toEqual([]);
    expect(rows()).toEqual(["p-db"]);
  });
});

describe("a hand-edited copy of an account", () => {
  // The file lists a second entry at HOME's URL without "keyed": true, and
  // the secret store holds HOME's token alone, in the URL's plain item.
  const file: Record<string, unknown> = {
    [CREDENTIALS_KEY]: { apiUrl: HOME.apiUrl },
    [ACCOUNTS_KEY]: {
      active: "2",
      list: [
        { id: "1", apiUrl: HOME.apiUrl },
        { id: "2", apiUrl: HOME.apiUrl, name: "Copy" },
      ],
    },
  };
  const COPY_TOKEN = "vmp_copy";
  const banner = () => document.querySelector(".banner")?.textContent ?? null;
  const signInAgain = () => screen.queryByRole("button", { name: "Sign in again" });

  /** The page over the real settings functions, the file and the secrets answered by the mocked bridge. */
  async function startWithFile() {
    const native = backend({ [HOME.token]: [web()], [COPY_TOKEN]: [db()] });
    const answer = vi.mocked(invoke).getMockImplementation()!;
    const memory = new Map(Object.entries(structuredClone(file)));
    const secrets = new Map([[HOME.apiUrl, HOME.token]]);
    vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
      const answered = answer(command, args);
      switch (command) {
        case "store:get":
          return Promise.resolve([memory.get(args.key as string) ?? null, memory.has(args.key as string)]);
        case "store:set":
          memory.set(args.key as string, args.value);
          return answered;
        case "store:delete":
          return Promise.resolve(memory.delete(args.key as string));
        case "load_token":
          return Promise.resolve(secrets.get(args.apiUrl as string) ?? null);
        case "load_account_token":
          return Promise.resolve(secrets.get(`${args.apiUrl} #${args.account}`) ?? null);
        default:
          return answered;
      }
    }) as typeof invoke);
    render(<App settings={createSettings()} />);
    await settle();
    return native;
  }

  const tokenCalls = (native: ReturnType<typeof backend>) =>
    native.calls.filter((c) => /_token$/.test(c.command) && !c.command.startsWith("load_"));

  it("is listed and offers Sign in again without asking its server; the new token goes to its own item", async () => {
    const native = await startWithFile();
    expect(titleButton().textContent).toBe("Copy ▾");
    expect(
      within(openMenu())
        .getAllByRole("menuitemradio")
        .map((item) => item.textContent),
    ).toEqual([
      "mesh.example.com",
      "Copy",
      "All accounts",
      ...NOTIFY_AFTER_ITEMS.map((item) => item.label),
      "Dark",
      "Follow the desktop",
    ]);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(banner()).toBe(NO_TOKEN_TEXT);
    expect(signInAgain()).not.toBeNull();
    expect(last(native.of("update_tray_health"))).toEqual({ health: "rejected", since: "" });

    // Neither the timer nor the refresh button asks the server, with no token or with the first one's.
    await elapse(REFRESH_INTERVAL_MS);
    fireEvent.click(screen.getByTitle("Refresh"));
    await settle();
    expect(native.of("fetch_peers")).toEqual([]);
    expect(native.of("get_server_name")).toEqual([]);
    expect(banner()).toBe(NO_TOKEN_TEXT);

    fireEvent.click(signInAgain()!);
    expect((screen.getByLabelText("Management API URL") as HTMLInputElement).value).toBe(HOME.apiUrl);
    fireEvent.input(screen.getByLabelText("Access token"), { target: { value: COPY_TOKEN } });
    fireEvent.submit(screen.getByLabelText("Access token").closest("form")!);
    await settle();
    expect(tokenCalls(native)).toEqual([
      { command: "store_account_token", args: { apiUrl: HOME.apiUrl, account: "2", token: COPY_TOKEN } },
    ]);
    expect(native.fetched()).toEqual([COPY_TOKEN]);
    expect(banner()).toBeNull();
    expect(rows()).toEqual(["p-db"]);
    await elapse(REFRESH_INTERVAL_MS);
    expect(native.fetched()).toEqual([COPY_TOKEN, COPY_TOKEN]);
  });

  it("signs out of its own item and kept list only, and the first account is shown with its token", async () => {
    const native = await startWithFile();
    fireEvent.click(screen.getByTitle("Sign out"));
    await settle();
    expect(tokenCalls(native)).toEqual([
      { command: "delete_account_token", args: { apiUrl: HOME.apiUrl, account: "2" } },
    ]);
    expect(native.of("delete_kept_list")).toEqual([{ apiUrl: HOME.apiUrl, account: "2" }]);
    expect(titleButton().textContent).toBe("mesh.example.com");
    expect(native.fetched()).toEqual([HOME.token]);
    expect(rows()).toEqual(["p-web"]);
  });
});
