import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Credentials, Peer } from "../model/types";
import { invoke } from "../native/bridge";
import type { Settings } from "../native/settings";
import type { SectionListProps } from "../peerList/SectionList";
import { elapse } from "../testing/interaction";
import { fakeSettings as storedSettings } from "../testing/settings";
import { group, peer as peerRecord } from "../testing/peers";
import { App, REFRESH_INTERVAL_MS } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

// The list's own drawing is not App's concern: show what App hands over.
vi.mock("../peerList/SectionList", () => ({
  SectionList: (props: SectionListProps) => (
    <div>
      {props.sections.map((section) => (
        <section
          key={section.id}
          data-testid={`section-${section.id}`}
          data-collapsed={String(props.collapsed.includes(section.id))}
        >
          <button onClick={() => props.onToggleCollapsed(section.id)}>{section.title}</button>
          {section.peers.map((peer) => (
            <button key={peer.id} onClick={() => props.onToggleFavorite(peer.id)}>
              {props.favorites.has(peer.id) ? "★" : "☆"} {peer.name}
            </button>
          ))}
        </section>
      ))}
    </div>
  ),
}));

interface PendingCall {
  command: string;
  args: Record<string, unknown>;
  resolve(value: unknown): void;
  reject(failure: unknown): void;
  settled: boolean;
}

/** The native side: every backend call waits until the test answers it. */
class FakeBackend {
  calls: PendingCall[] = [];
  titles: string[] = [];
  titleFailure: string | null = null;

  invoke = (command: string, args: Record<string, unknown> = {}): Promise<unknown> => {
    if (command === "window:set_title") {
      this.titles.push(args.title as string);
      return this.titleFailure === null ? Promise.resolve(null) : Promise.reject(this.titleFailure);
    }
    return new Promise((resolve, reject) => {
      const pending: PendingCall = {
        command,
        args,
        settled: false,
        resolve: (value) => ((pending.settled = true), resolve(value)),
        reject: (failure) => ((pending.settled = true), reject(failure)),
      };
      this.calls.push(pending);
    });
  };

  all(command: string): PendingCall[] {
    return this.calls.filter((c) => c.command === command);
  }

  open(command: string): PendingCall[] {
    return this.all(command).filter((c) => !c.settled);
  }

  /** The only unanswered call of the command. */
  one(command: string): PendingCall {
    const open = this.open(command);
    expect(open, `unanswered ${command} calls`).toHaveLength(1);
    return open[0];
  }

  async answerRefresh(peers: Peer[], name: string | Error = "mesh.example.com"): Promise<void> {
    const fetch = this.one("fetch_peers");
    const nameCall = this.one("get_server_name");
    if (name instanceof Error) nameCall.reject(name.message);
    else nameCall.resolve(name);
    fetch.resolve(peers);
    await flush();
  }
}

function fakeSettings(stored: Credentials | null = null, favorites: string[] = []) {
  return storedSettings({ accounts: stored ? [stored] : [], favorites });
}

/** A peer named after its id in capitals, in groups named "Group <id>". */
function peer(id: string, connected = true, groups: string[] = []): Peer {
  return peerRecord(id, { name: id.toUpperCase(), connected, groups: groups.map((g) => group(g, `Group ${g}`)) });
}

const STORED: Credentials = { apiUrl: "https://Mesh.Example.com:8443/api", token: "vmp_stored" };

/** Lets pending answers arrive and the screen catch up. */
const flush = () => elapse(0);

let backend: FakeBackend;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2024, 4, 6, 14, 5, 9));
  backend = new FakeBackend();
  vi.mocked(invoke).mockImplementation(backend.invoke as typeof invoke);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

async function start(settings: Settings) {
  const view = render(<App settings={settings} />);
  await flush();
  return view;
}

async function startSignedIn(favorites: string[] = []) {
  const settings = fakeSettings(STORED, favorites);
  await start(settings);
  return settings;
}

const refreshButton = () => screen.getByTitle("Refresh") as HTMLButtonElement;
const status = () => document.querySelector(".app-sub")!.textContent;
const title = () => document.querySelector(".app-title")!.textContent;
const banner = () => document.querySelector(".banner")?.textContent ?? null;
const urlField = () => screen.getByLabelText("Management API URL") as HTMLInputElement;
const tokenField = () => screen.getByLabelText("Access token") as HTMLInputElement;
const time = (date: Date) =>
  date.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit", second: "2-digit" });

async function signIn(url: string, token: string) {
  fireEvent.input(urlField(), { target: { value: url } });
  fireEvent.input(tokenField(), { target: { value: token } });
  fireEvent.submit(urlField().form!);
  await flush();
}

describe("start", () => {
  it("goes from loading straight to the main screen with stored credentials", async () => {
    let answer!: () => void;
    const settings = fakeSettings(STORED);
    const stored = settings.loadAccounts();
    settings.loadAccounts.mockImplementation(() => new Promise((resolve) => (answer = () => resolve(stored))));
    render(<App settings={settings} />);
    await flush();
    expect(screen.getByText("Loading…").className).toBe("centered muted");
    expect(settings.loadConnectedOnly).toHaveBeenCalled();

    answer();
    await flush();
    expect(document.querySelector("form")).toBeNull();
    expect(title()).toBe("mesh.example.com");
    expect(status()).toBe("0/0 connected");
    expect(backend.one("fetch_peers").args).toEqual({ apiUrl: STORED.apiUrl, token: STORED.token });
    expect(backend.one("get_server_name").args).toEqual({ apiUrl: STORED.apiUrl, token: STORED.token });
    expect(backend.all("test_connection")).toHaveLength(0);
    expect(backend.titles).toEqual([]);

    await backend.answerRefresh([peer("a"), peer("b", false), peer("c")], "Mesh HQ");
    expect(title()).toBe("Mesh HQ");
    expect(status()).toBe(`2/3 connected · ${time(new Date())}`);
    expect(backend.titles).toEqual(["Mesh HQ"]);
  });

  it("shows the empty sign-in form without stored credentials", async () => {
    await start(fakeSettings(null, ["p1"]));
    expect(screen.getByRole("heading", { level: 1 }).textContent).toBe("Velmora Clients");
    expect(screen.getByText("Sign in with your management API URL and a personal access token.")).toBeTruthy();
    expect(urlField().value).toBe("");
    expect(urlField().placeholder).toBe("https://api.velmora.io");
    expect(urlField().required).toBe(true);
    expect(tokenField().type).toBe("password");
    expect(tokenField().placeholder).toBe("vmp_…");
    expect(tokenField().required).toBe(true);
    expect(screen.getByRole("button").textContent).toBe("Connect");
    expect(document.querySelector(".error")).toBeNull();
    expect(backend.calls).toHaveLength(0);
  });

  it("offers the sign-in form with the error text when the settings cannot be read", async () => {
    const settings = fakeSettings(STORED);
    settings.loadAccounts.mockImplementation(() => Promise.reject("cannot determine the data directory"));
    await start(settings);
    expect(document.querySelector(".error")!.textContent).toBe("cannot determine the data directory");
    expect(screen.queryByText("Loading…")).toBeNull();
    expect(backend.calls).toHaveLength(0);
  });
});

describe("sign-in", () => {
  it.each([
    { name: "test_connection", failAt: "test" },
    { name: "addAccount", failAt: "save" },
  ])("a failure of $name shows its text and keeps the fields as typed", async ({ failAt }) => {
    const settings = fakeSettings();
    if (failAt === "save") settings.addAccount.mockImplementation(() => Promise.reject(new Error("keyring is locked")));
    await start(settings);
    await signIn("  https://mesh.example.com \t", "\tvmp_abc ");

    const button = screen.getByRole("button") as HTMLButtonElement;
    expect(button.textContent).toBe("Connecting…");
    expect(button.disabled).toBe(true);
    const test = backend.one("test_connection");
    expect(test.args).toEqual({ apiUrl: "https://mesh.example.com", token: "vmp_abc" });
    if (failAt === "test") test.reject("Invalid token");
    else test.resolve(null);
    await flush();

    expect(document.querySelector(".error")!.textContent).toBe(
      failAt === "test" ? "Invalid token" : "keyring is locked",
    );
    expect(button.textContent).toBe("Connect");
    expect(button.disabled).toBe(false);
    expect(urlField().value).toBe("  https://mesh.example.com \t");
    expect(tokenField().value).toBe("\tvmp_abc ");
    expect(settings.addAccount).toHaveBeenCalledTimes(failAt === "test" ? 0 : 1);
    expect(backend.all("fetch_peers")).toHaveLength(0);
  });

  it("sends fields of white space only as empty text", async () => {
    await start(fakeSettings());
    await signIn(" \u00a0\u2003", "\u3000");
    expect(backend.one("test_connection").args).toEqual({ apiUrl: "", token: "" });
  });

  it("clears an earlier error when a new attempt starts", async () => {
    await start(fakeSettings());
    await signIn("https://m", "t");
    backend.one("test_connection").reject("Unauthorized");
    await flush();
    fireEvent.submit(urlField().form!);
    expect(document.querySelector(".error")).toBeNull();
  });

  it("opens the main screen and refreshes at once with the stored record", async () => {
    const settings = fakeSettings();
    await start(settings);
    await signIn(" https://mesh.example.com ", "vmp_abc");
    backend.one("test_connection").resolve(null);
    await flush();

    const candidate = { apiUrl: "https://mesh.example.com", token: "vmp_abc" };
    expect(settings.addAccount).toHaveBeenCalledWith(candidate);
    expect(title()).toBe("Velmora");
    expect(backend.one("fetch_peers").args).toEqual(candidate);
    expect(refreshButton().textContent).toBe("…");
    await backend.answerRefresh([peer("a")]);
    expect(title()).toBe("mesh.example.com");
  });
});

describe("refresh", () => {
  it("keeps the last good list under the banner, and the banner goes when the next refresh starts", async () => {
    await startSignedIn();
    await backend.answerRefresh([peer("a", true, ["g"])], "Mesh HQ");
    const firstTime = status();

    fireEvent.click(refreshButton());
    backend.one("get_server_name").resolve("Renamed");
    backend.one("fetch_peers").reject("HTTP 502: Bad Gateway");
    await flush();
    expect(banner()).toBe("HTTP 502: Bad Gateway");
    expect(document.querySelector(".banner")!.className).toBe("banner error");
    expect(screen.getByTestId("section-g")).toBeTruthy();
    expect(title()).toBe("Mesh HQ");
    expect(status()).toBe(firstTime);
    expect(backend.titles).toEqual(["Mesh HQ"]);

    fireEvent.click(refreshButton());
    expect(banner()).toBeNull();
    backend.one("fetch_peers").reject("timeout");
    await flush();
    expect(banner()).toBe("timeout");
  });

  it("ends at once when fetch_peers fails, without waiting for the name", async () => {
    await startSignedIn();
    backend.one("fetch_peers").reject("connection refused");
    await flush();
    expect(banner()).toBe("connection refused");
    expect(refreshButton().disabled).toBe(false);
    expect(backend.open("get_server_name")).toHaveLength(1);
  });

  it("falls back to the URL's display name when get_server_name fails", async () => {
    backend.titleFailure = "not allowed";
    await startSignedIn();
    await backend.answerRefresh([], new Error("boom"));
    expect(title()).toBe("mesh.example.com");
    expect(backend.titles).toEqual(["mesh.example.com"]);
    expect(banner()).toBeNull();
  });

  it("runs on a fixed 30 s period from sign-in that the button does not reset", async () => {
    await startSignedIn();
    expect(backend.all("fetch_peers")).toHaveLength(1);
    await elapse(10_000);
    expect(refreshButton().disabled).toBe(true);
    await backend.answerRefresh([]);
    fireEvent.click(refreshButton());
    expect(backend.all("fetch_peers")).toHaveLength(2);
    await elapse(REFRESH_INTERVAL_MS - 10_000 - 1);
    expect(backend.all("fetch_peers")).toHaveLength(2);
    await elapse(1);
    expect(backend.all("fetch_peers")).toHaveLength(3);
    // The timer does not wait for running refreshes.
    await elapse(REFRESH_INTERVAL_MS);
    expect(backend.all("fetch_peers")).toHaveLength(4);
    expect(backend.open("fetch_peers")).toHaveLength(3);
  });

  it("shows the running refresh on the button, which turns back when the first overlapping refresh ends", async () => {
    await startSignedIn();
    await backend.answerRefresh([]);
    expect(refreshButton().textContent).toBe("↻");
    await elapse(REFRESH_INTERVAL_MS);
    expect(refreshButton().textContent).toBe("…");
    expect(refreshButton().disabled).toBe(true);
    await elapse(REFRESH_INTERVAL_MS);
    const [older, newer] = backend.open("fetch_peers");
    backend.open("get_server_name").forEach((c) => c.resolve("Mesh"));
    newer.resolve([peer("new")]);
    await flush();
    expect(refreshButton().textContent).toBe("↻");
    older.resolve([peer("old1"), peer("old2")]);
    await flush();
    // The older answer came after the newer one and is dropped.
    expect(status()).toMatch(/^1\/1 connected/);
  });

  // Each answer is "<older|newer> <ok|fails>"; what is shown is the title and the counts.
  it.each([
    ["a slow success after a newer success", ["newer ok", "older ok"], "New: 1/1", null],
    ["a slow failure after a newer success", ["newer ok", "older fails"], "New: 1/1", null],
    ["a slow success after a newer failure", ["newer fails", "older ok"], "Mesh: 3/3", "newer failed"],
    ["a failure, then a newer success", ["older fails", "newer ok"], "New: 1/1", null],
    ["a success, then a newer failure", ["older ok", "newer fails"], "Old: 2/2", "newer failed"],
  ])("of two overlapping refreshes, applies only newer news: %s", async (_, answers, shown, error) => {
    await startSignedIn();
    await backend.answerRefresh([peer("a"), peer("b"), peer("c")], "Mesh");
    await elapse(REFRESH_INTERVAL_MS);
    await elapse(REFRESH_INTERVAL_MS);
    const [olderFetch, newerFetch] = backend.open("fetch_peers");
    const [olderName, newerName] = backend.open("get_server_name");
    olderName.resolve("Old");
    newerName.resolve("New");
    const refreshes = {
      older: { fetch: olderFetch, peers: [peer("old1"), peer("old2")] },
      newer: { fetch: newerFetch, peers: [peer("new")] },
    };
    for (const answer of answers) {
      const [which, outcome] = answer.split(" ") as [keyof typeof refreshes, string];
      const { fetch, peers } = refreshes[which];
      if (outcome === "ok") fetch.resolve(peers);
      else fetch.reject(`${which} failed`);
      await flush();
    }
    expect(`${title()}: ${status()!.split(" ")[0]}`).toBe(shown);
    expect(banner()).toBe(error);
    expect(backend.titles[backend.titles.length - 1]).toBe(shown.split(":")[0]);
  });
});

describe("sign-out", () => {
  it("keeps URL, search and collapsed sections, clears the token and stops the timer", async () => {
    const settings = await startSignedIn();
    await backend.answerRefresh([peer("a", true, ["g"]), peer("b", false, ["h"])], "Mesh HQ");
    const lastTime = status()!.split(" · ")[1];
    fireEvent.click(screen.getByText("Group g"));
    fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value: "a" } });
    await elapse(5_000);

    fireEvent.click(screen.getByTitle("Sign out"));
    await flush();
    expect(settings.removeAccount).toHaveBeenCalledTimes(1);
    expect(urlField().value).toBe(STORED.apiUrl);
    expect(tokenField().value).toBe("");
    expect(backend.titles[backend.titles.length - 1]).toBe("Velmora Clients");
    await elapse(10 * REFRESH_INTERVAL_MS);
    expect(backend.all("fetch_peers")).toHaveLength(1);

    await signIn("https://other.example.com", "vmp_new");
    backend.one("test_connection").resolve(null);
    await flush();
    expect(title()).toBe("Velmora");
    expect(status()).toBe(`0/0 connected · ${lastTime}`);
    expect((screen.getByPlaceholderText("Search…") as HTMLInputElement).value).toBe("a");
    await backend.answerRefresh([peer("a", true, ["g"]), peer("ab", true, ["h"])]);
    expect(screen.getByTestId("section-g").dataset.collapsed).toBe("true");
    expect(screen.getByTestId("section-h").dataset.collapsed).toBe("false");
  });

  it("stays signed in when the credentials cannot be removed", async () => {
    const settings = await startSignedIn();
    settings.removeAccount.mockImplementation(() => Promise.reject("disk full"));
    await backend.answerRefresh([peer("a")]);
    fireEvent.click(screen.getByTitle("Sign out"));
    await flush();
    expect(document.querySelector("form")).toBeNull();
    expect(screen.queryByText("disk full")).toBeNull();
    await elapse(REFRESH_INTERVAL_MS);
    expect(backend.all("fetch_peers")).toHaveLength(2);
  });

  it("drops a refresh that answers after the sign-out", async () => {
    await startSignedIn();
    fireEvent.click(screen.getByTitle("Sign out"));
    await flush();
    await backend.answerRefresh([peer("a")], "Mesh HQ");
    expect(backend.titles).toEqual(["Velmora Clients"]);

    await signIn("https://other.example.com", "vmp_new");
    backend.one("test_connection").resolve(null);
    await flush();
    expect(title()).toBe("Velmora");
    expect(status()).toBe("0/0 connected");
  });

  it("drops a refresh of the earlier sign-in that answers after the next one", async () => {
    await startSignedIn();
    const stale = { fetch: backend.one("fetch_peers"), name: backend.one("get_server_name") };
    fireEvent.click(screen.getByTitle("Sign out"));
    await flush();
    await signIn("https://other.example.com", "vmp_new");
    backend.one("test_connection").resolve(null);
    await flush();

    stale.name.resolve("Old");
    stale.fetch.reject("late failure");
    await flush();
    expect(banner()).toBeNull();
    expect(refreshButton().textContent).toBe("…");
    expect(backend.titles).toEqual(["Velmora Clients"]);

    const current = backend.open("fetch_peers");
    expect(current).toHaveLength(1);
    expect(current[0].args).toEqual({ apiUrl: "https://other.example.com", token: "vmp_new" });
    await backend.answerRefresh([peer("x")], "Other");
    expect(title()).toBe("Other");
    expect(refreshButton().textContent).toBe("↻");
  });
});

describe("main screen", () => {
  it("appends and removes favourites and saves the whole list each time", async () => {
    const settings = await startSignedIn(["gone"]);
    await backend.answerRefresh([peer("a"), peer("b")]);
    fireEvent.click(screen.getByText("☆ B"));
    fireEvent.click(screen.getByText("☆ A"));
    expect(screen.getByTestId("section-__favorites__").textContent).toContain("★ A");
    fireEvent.click(within("section-__ungrouped__", "★ B"));
    expect(settings.saveFavorites.mock.calls.map(([id, ids]) => `${id}: ${ids}`)).toEqual([
      "1: gone,b",
      "1: gone,b,a",
      "1: gone,a",
    ]);
  });

  it("removes every occurrence of a starred id", async () => {
    const settings = await startSignedIn(["a", "b", "a"]);
    await backend.answerRefresh([peer("a")]);
    fireEvent.click(within("section-__favorites__", "★ A"));
    expect(settings.saveFavorites).toHaveBeenLastCalledWith("1", ["b"]);
  });

  it("keeps the star when the favourites cannot be saved", async () => {
    const settings = await startSignedIn();
    settings.saveFavorites.mockImplementation(() => Promise.reject("disk full"));
    await backend.answerRefresh([peer("a")]);
    fireEvent.click(screen.getByText("☆ A"));
    await flush();
    expect(screen.getAllByText("★ A")).toHaveLength(2);
    expect(screen.queryByText("disk full")).toBeNull();
  });

  it.each([
    { name: "no peers, no search", favorites: [], peers: [], search: "", text: "No clients found." },
    { name: "a search without match", favorites: [], peers: [peer("a")], search: "zzz", text: "No matches." },
    {
      name: "a search without match, with favourites",
      favorites: ["a"],
      peers: [peer("a")],
      search: "zzz",
      text: null,
    },
    { name: "no peers, with favourites", favorites: ["a"], peers: [], search: "", text: null },
  ])("shows the empty-list text for $name", async ({ favorites, peers, search, text }) => {
    await startSignedIn(favorites);
    await backend.answerRefresh(peers);
    fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value: search } });
    const empty = document.querySelector(".list > .centered.muted");
    expect(empty?.textContent ?? null).toBe(text);
    if (text === null) expect(screen.getByTestId("section-__favorites__")).toBeTruthy();
  });

  it("collapses the sections shown, and sections a later search brings stay expanded", async () => {
    await startSignedIn(["a"]);
    await backend.answerRefresh([peer("a", true, ["g"]), peer("b", true, ["h"]), peer("c")]);
    fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value: "a" } });
    fireEvent.click(screen.getByText("Collapse all"));
    fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value: "" } });
    const collapsed = ["__favorites__", "g", "h", "__ungrouped__"].map(
      (id) => screen.getByTestId(`section-${id}`).dataset.collapsed,
    );
    expect(collapsed).toEqual(["true", "true", "false", "false"]);

    fireEvent.click(screen.getByText("Group h"));
    fireEvent.click(screen.getByText("Group g"));
    expect(screen.getByTestId("section-g").dataset.collapsed).toBe("false");
    expect(screen.getByTestId("section-h").dataset.collapsed).toBe("true");
    fireEvent.click(screen.getByText("Expand all"));
    expect(document.querySelector('[data-collapsed="true"]')).toBeNull();
  });

  it("counts all peers of the account in the top bar, whatever the search", async () => {
    await startSignedIn();
    await backend.answerRefresh([peer("a"), peer("b", false), peer("c", false)]);
    fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value: "a" } });
    expect(status()).toBe(`1/3 connected · ${time(new Date())}`);
  });
});

function within(sectionTestId: string, text: string): HTMLElement {
  const section = screen.getByTestId(sectionTestId);
  const match = [...section.querySelectorAll("button")].find((b) => b.textContent === text);
  if (!match) throw new Error(`no "${text}" in ${sectionTestId}`);
  return match;
}

describe("the tray's quick menu", () => {
  const trayCalls = () =>
    backend.calls
      .filter((c) => c.command === "update_tray" || c.command === "clear_tray")
      .map((c) => (c.command === "update_tray" ? `${c.args.connected}/${c.args.total} ${c.args.favorites}` : "clear"));
  const answerTray = () =>
    backend.calls.filter((c) => c.command.endsWith("_tray") && !c.settled).forEach((c) => c.resolve(null));

  it("gets the account after the first answer, follows stars, and the plain menu after sign-out", async () => {
    await startSignedIn(["b"]);
    expect(trayCalls()).toEqual([]);
    await backend.answerRefresh([peer("a"), { ...peer("b", false), ip: "100.64.0.2" }]);
    expect(trayCalls()).toEqual([`1/2 [{"name":"B","ip":"100.64.0.2","connected":false}]`]);
    answerTray();
    fireEvent.click(within("section-__ungrouped__", "☆ A"));
    await flush();
    expect(trayCalls()[1]).toBe(
      `1/2 [{"name":"B","ip":"100.64.0.2","connected":false},{"name":"A","ip":"","connected":true}]`,
    );
    answerTray();
    fireEvent.click(screen.getByTitle("Sign out"));
    await flush();
    expect(trayCalls()).toHaveLength(3);
    expect(trayCalls()[2]).toBe("clear");
  });
});
