import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Peer } from "../model/types";
import { invoke } from "../native/bridge";
import type { Settings } from "../native/settings";
import { WATCHED_NOTE } from "../peerList/PeerDetails";
import { elapse, press } from "../testing/interaction";
import { fakeSettings } from "../testing/settings";
import { peer } from "../testing/peers";
import { App } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const API_URL = "https://mesh.example.com";
const web = (connected: boolean) => peer("p-web", { name: "web-1", connected, ip: "100.64.0.11" });
const db = (connected: boolean) => peer("p-db", { name: "db", connected });

function storedSettings(watched: string[] = []) {
  return fakeSettings({ accounts: [{ apiUrl: API_URL, token: "vmp_t", watched }] });
}

/**
 * The native side: refreshes answer with the next of `answers` (an Error
 * fails it), the kept list is `kept`, and every call is noted.
 */
function backend(answers: (Peer[] | Error)[], kept: { peers: Peer[]; savedAt: number } | null = null, failSaves = 0) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  let last: Peer[] | Error = [];
  vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
    calls.push({ command, args });
    switch (command) {
      case "save_kept_list":
        return failSaves-- > 0 ? Promise.reject("No space left on device") : Promise.resolve(null);
      case "fetch_peers":
        last = answers.length > 0 ? answers.shift()! : last;
        return last instanceof Error ? Promise.reject(last.message) : Promise.resolve(last);
      case "get_server_name":
        return Promise.resolve("Mesh");
      case "load_kept_list":
        return Promise.resolve(kept);
      default:
        return Promise.resolve(null);
    }
  }) as typeof invoke);
  return {
    calls,
    of: (command: string) => calls.filter((c) => c.command === command).map((c) => c.args),
  };
}

async function start(settings: Settings = storedSettings()) {
  render(<App settings={settings} />);
  await elapse(0);
  await elapse(0);
}

async function refreshNow() {
  fireEvent.click(screen.getByTitle("Refresh"));
  await elapse(0);
  await elapse(0);
}

const rowOf = (id: string) => document.querySelector<HTMLElement>(`.peer-row[data-peer-id="${id}"]`)!;
const rows = () => [...document.querySelectorAll(".peer-row")].map((row) => row.getAttribute("data-peer-id"));
const banner = () => document.querySelector(".banner")?.textContent ?? null;
const keptLine = () => document.querySelector(".kept-list")?.textContent ?? null;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2024, 4, 6, 10, 54, 30));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("watched peers", () => {
  it("notify once per applied answer that changed them, never for the first answer", async () => {
    const native = backend([
      [web(true), db(true)],
      [web(false), db(true)],
      [web(false), db(true)],
      [web(true), db(false)],
      new Error("connection refused"),
      [],
    ]);
    await start(storedSettings(["p-web", "p-db"]));
    expect(native.of("show_notification")).toEqual([]);
    await refreshNow();
    await refreshNow();
    await refreshNow();
    await refreshNow();
    await refreshNow();
    expect(native.of("show_notification")).toEqual([
      { summary: "\u2068web-1\u2069 disconnected", body: "" },
      { summary: "2 watched peers changed", body: "\u2068web-1\u2069 connected\n\u2068db\u2069 disconnected" },
      // The failure changed nothing; the empty answer after it took both away.
      {
        summary: "2 watched peers changed",
        body: "\u2068web-1\u2069 is gone from the account\n\u2068db\u2069 is gone from the account",
      },
    ]);
  });

  it("start afresh at a new sign-in", async () => {
    const native = backend([[web(true)], [web(false)]]);
    await start(storedSettings(["p-web"]));
    fireEvent.click(screen.getByTitle("Sign out"));
    await elapse(0);
    fireEvent.input(screen.getByLabelText("Management API URL"), { target: { value: API_URL } });
    fireEvent.input(screen.getByLabelText("Access token"), { target: { value: "vmp_t" } });
    fireEvent.submit(screen.getByLabelText("Management API URL").closest("form")!);
    await elapse(0);
    await elapse(0);
    expect(rows()).toEqual(["p-web"]);
    expect(native.of("show_notification")).toEqual([]);
  });

  it('are watched with "w" and the copy menu, shown in the details card, and saved', async () => {
    const settings = storedSettings();
    backend([[web(true), db(true)]]);
    await start(settings);
    expect(settings.saveWatched).not.toHaveBeenCalled();

    rowOf("p-web").focus();
    expect(press("w")).toBe(true);
    expect(settings.saveWatched.mock.calls).toEqual([["1", ["p-web"]]]);

    fireEvent.contextMenu(rowOf("p-web"), { clientX: 10, clientY: 10 });
    const menu = screen.getByRole("menu");
    fireEvent.click(within(menu).getByRole("menuitem", { name: "Stop watching" }));
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.contextMenu(rowOf("p-db"), { clientX: 10, clientY: 10 });
    fireEvent.click(within(screen.getByRole("menu")).getByRole("menuitem", { name: "Watch" }));
    expect(settings.saveWatched.mock.calls).toEqual([
      ["1", ["p-web"]],
      ["1", []],
      ["1", ["p-db"]],
    ]);

    // The card follows a change while it shows.
    fireEvent.mouseOver(rowOf("p-db").querySelector(".peer-text")!, { clientX: 5, clientY: 5 });
    await elapse(500);
    expect(screen.getByRole("tooltip").textContent).toContain(WATCHED_NOTE);
    rowOf("p-db").focus();
    press("w");
    await elapse(0);
    expect(screen.queryByText(WATCHED_NOTE)).toBeNull();
  });
});

describe("the kept list", () => {
  const savedAt = new Date(2024, 4, 6, 10, 42, 0).getTime();
  const age = () =>
    `List from ${new Date(savedAt).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" })}, 12 minutes ago`;

  it("shows under the banner when the first refresh fails, until the first good answer", async () => {
    const native = backend([new Error("connection refused"), new Error("timed out"), [db(true)]], {
      peers: [web(true)],
      savedAt,
    });
    await start();
    expect(native.of("load_kept_list")).toEqual([{ apiUrl: API_URL, account: "" }]);
    expect(banner()).toBe("connection refused");
    expect(rows()).toEqual(["p-web"]);
    expect(keptLine()).toBe(age());

    await refreshNow();
    expect(banner()).toBe("timed out");
    expect(keptLine()).toBe(age());
    expect(native.of("load_kept_list")).toHaveLength(1);

    await refreshNow();
    expect(banner()).toBeNull();
    expect(keptLine()).toBeNull();
    expect(rows()).toEqual(["p-db"]);
    // The answer's own text goes back to be kept.
    expect(native.of("save_kept_list")).toEqual([
      { apiUrl: API_URL, account: "", peers: JSON.stringify([db(true)]), at: expect.stringMatching(/^\d+$/) },
    ]);
  });

  it("is not looked at while the server answers, nor after this run has a list", async () => {
    const native = backend([[web(true)], new Error("connection refused")], { peers: [db(true)], savedAt });
    await start();
    await refreshNow();
    expect(banner()).toBe("connection refused");
    expect(rows()).toEqual(["p-web"]);
    expect(keptLine()).toBeNull();
    expect(native.of("load_kept_list")).toEqual([]);
  });

  it("shows nothing more when none is kept", async () => {
    backend([new Error("connection refused")], null);
    await start();
    expect(banner()).toBe("connection refused");
    expect(keptLine()).toBeNull();
  });

  it("is deleted at sign-out, after the save before it", async () => {
    const native = backend([[web(true)]]);
    await start();
    fireEvent.click(screen.getByTitle("Sign out"));
    await elapse(0);
    await elapse(0);
    expect(native.calls.map((c) => c.command).filter((c) => c.includes("kept_"))).toEqual([
      "save_kept_list",
      "delete_kept_list",
    ]);
    expect(native.of("delete_kept_list")).toEqual([{ apiUrl: API_URL, account: "" }]);
  });

  it("sends a save that failed again at the next refresh, though that one fails", async () => {
    const native = backend([[web(true)], new Error("connection refused")], null, 1);
    await start();
    await refreshNow();
    expect(banner()).toBe("connection refused");
    const text = JSON.stringify([web(true)]);
    expect(native.of("save_kept_list").map((args) => args.peers)).toEqual([text, text]);
  });

  it("after a switch to an account whose kept list is shown, compares no record for an unchanged answer", async () => {
    // Reads of a member that no row or section reads: only a comparison of whole records reads it.
    let reads = 0;
    const counted = (record: Peer): Peer => {
      const { city_name, ...rest } = record;
      return Object.defineProperty({ ...rest }, "city_name", {
        enumerable: true,
        get: () => {
          reads++;
          return city_name;
        },
      }) as Peer;
    };
    const second = [peer("p-a", { name: "alpha", city_name: "Oslo" }), peer("p-b", { name: "beta" })];
    const native = backend([], { peers: second.map(counted), savedAt });
    vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
      native.calls.push({ command, args });
      if (command === "fetch_peers") {
        return args.token === "vmp_2" ? new Promise(() => undefined) : Promise.resolve([web(true)]);
      }
      if (command === "load_kept_list") return Promise.resolve({ peers: second.map(counted), savedAt });
      return Promise.resolve(command === "get_server_name" ? "Mesh" : null);
    }) as typeof invoke);
    await start(
      fakeSettings({
        accounts: [
          { apiUrl: API_URL, token: "vmp_t" },
          { apiUrl: "https://other.example.com", token: "vmp_2" },
        ],
      }),
    );
    press("2", { ctrlKey: true });
    await elapse(0);
    await elapse(0);
    expect(rows()).toEqual(["p-a", "p-b"]);
    expect(keptLine()).not.toBeNull();

    // Two unchanged answers: the first is matched record by record with the kept list, the second not at all.
    for (let answer = 0; answer < 2; answer++) {
      vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
        native.calls.push({ command, args });
        if (command === "fetch_peers") return Promise.resolve(second);
        return Promise.resolve(command === "get_server_name" ? "Mesh" : null);
      }) as typeof invoke);
      reads = 0;
      await refreshNow();
      expect(keptLine()).toBeNull();
      if (answer === 0) expect(reads).toBeGreaterThan(0);
    }
    expect(reads).toBe(0);
    expect(rows()).toEqual(["p-a", "p-b"]);
  });

  it("refreshes by asking for the peers and the server's name together", async () => {
    const native = backend([[web(true)]]);
    await start();
    vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
      native.calls.push({ command, args });
      // Neither answers: both must be asked for all the same.
      return new Promise(() => undefined);
    }) as typeof invoke);
    native.calls.length = 0;
    fireEvent.click(screen.getByTitle("Refresh"));
    await elapse(0);
    const args = { apiUrl: API_URL, token: "vmp_t" };
    expect(native.calls.filter((c) => c.command.endsWith("_peers") || c.command.includes("server"))).toEqual([
      { command: "get_server_name", args },
      { command: "fetch_peers", args },
    ]);
  });
});
