// The account's own notifications on the whole page: peers joining or
// leaving, "Notify after" for watched peers on the page's clock, and each
// answer handed to the history.

import { act, cleanup, fireEvent, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createManualClock, type DrivenClock } from "../model/clock";
import type { Peer } from "../model/types";
import { invoke } from "../native/bridge";
import { settle } from "../testing/interaction";
import { startApp } from "../testing/app";
import { peer } from "../testing/peers";
import type { StoredSettings } from "../testing/settings";
import { REFRESH_INTERVAL_MS } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const HOME = { apiUrl: "https://mesh.example.com", token: "vmp_home" };
const WORK = { apiUrl: "https://work.example.com", token: "vmp_work" };
const p = (id: string, connected = true) => peer(id, { name: id, connected });
const n = (name: string) => `\u2068${name}\u2069`;
const START = new Date(2024, 4, 6, 10, 42, 0).getTime();

type Answers = (Peer[] | Error)[];

/**
 * The server's answers in turn, the last one again (an Error fails the
 * refresh), or those of each URL; every call noted.
 */
function backend(given: Answers | Record<string, Answers>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const byUrl = Array.isArray(given) ? null : given;
  const last = new Map<string, Peer[] | Error>();
  vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
    calls.push({ command, args });
    if (command === "fetch_peers") {
      const url = args.apiUrl as string;
      const answers = byUrl ? byUrl[url] : (given as Answers);
      const answer = answers.length > 0 ? answers.shift()! : (last.get(url) ?? []);
      last.set(url, answer);
      return answer instanceof Error ? Promise.reject(answer.message) : Promise.resolve(answer);
    }
    if (command === "get_server_name") return Promise.resolve(args.apiUrl === WORK.apiUrl ? "Work" : "Mesh");
    return Promise.resolve(null);
  }) as typeof invoke);
  return {
    of: (command: string) => calls.filter((c) => c.command === command).map((c) => c.args),
    notified: () => calls.filter((c) => c.command === "show_notification").map((c) => c.args.summary),
  };
}

let clock: DrivenClock;
async function refreshes(count: number) {
  for (let i = 0; i < count; i++) {
    await act(() => clock.advance(REFRESH_INTERVAL_MS));
    await settle();
  }
}
const start = (stored: StoredSettings) => startApp(stored, clock);

beforeEach(() => {
  vi.useFakeTimers();
  clock = createManualClock(START);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("peers joining or leaving", () => {
  it("notify once a refresh while asked for, never for the first list or a failed refresh", async () => {
    const native = backend([
      [p("a"), p("b"), p("c")],
      [p("a"), p("b"), p("c"), p("ci-12")],
      new Error("connection refused"),
      [p("a"), p("b"), p("c"), p("ci-12"), p("x"), p("y")],
      [p("a"), p("b"), p("c"), p("ci-12"), p("y")],
      [p("a")],
    ]);
    await start({ accounts: [{ ...HOME, notifyJoinLeave: true }] });
    expect(native.notified()).toEqual([]);
    await refreshes(5);
    expect(native.of("show_notification")).toEqual([
      { summary: `${n("ci-12")} joined`, body: "" },
      { summary: "2 peers joined", body: `${n("x")} joined\n${n("y")} joined` },
      { summary: `${n("x")} removed`, body: "" },
      // Four of five at once: more likely the server's fault.
      { summary: "4 peers left the list", body: "" },
    ]);
  });

  it("notify nothing while off, and from two accounts on carry the account's name", async () => {
    const native = backend({
      [HOME.apiUrl]: [[p("a")], [p("a"), p("b")]],
      [WORK.apiUrl]: [[p("a")], [p("a"), p("b")]],
    });
    await start({ accounts: [HOME, { ...WORK, notifyJoinLeave: true }], allView: true });
    await refreshes(1);
    expect(native.notified()).toEqual([`${n("b")} joined · Work`]);
  });

  it("is turned on from the account menu and kept for the account", async () => {
    const native = backend([[p("a")], [p("a"), p("b")]]);
    const settings = await start({ accounts: [HOME] });
    fireEvent.click(screen.getByRole("button", { name: "Mesh" }));
    fireEvent.click(screen.getByRole("menuitemcheckbox", { name: "Notify when peers join or leave" }));
    expect(settings.saveNotices).toHaveBeenCalledWith("1", { notifyJoinLeave: true });
    await refreshes(1);
    expect(native.notified()).toEqual([`${n("b")} joined`]);
  });
});

describe("Notify after", () => {
  const down = [p("web", false)];
  const up = [p("web", true)];

  it.each<[string, 0 | 2, Peer[][], string[]]>([
    ["at once tells each change", 0, [up, down, up], [`${n("web")} disconnected`, `${n("web")} connected`]],
    ["a flap inside the delay is no news", 2, [up, down, down, down, up, up, up, up, up], []],
    [
      "a disconnect that lasts is told, and then its reconnect",
      2,
      [up, down, down, down, down, down, up],
      [`${n("web")} disconnected`, `${n("web")} connected`],
    ],
  ])("%s", async (_, notifyAfter, answers, expected) => {
    const count = answers.length - 1;
    const native = backend([...answers]);
    await start({ accounts: [{ ...HOME, watched: ["web"], ...(notifyAfter && { notifyAfter }) }] });
    await refreshes(count);
    expect(native.notified()).toEqual(expected);
  });

  it("is chosen from the account menu", async () => {
    backend([up]);
    const settings = await start({ accounts: [HOME] });
    fireEvent.click(screen.getByRole("button", { name: "Mesh" }));
    fireEvent.click(screen.getByRole("menuitemradio", { name: "5 minutes" }));
    expect(settings.saveNotices).toHaveBeenCalledWith("1", { notifyAfter: 5 });
  });
});

describe("the history", () => {
  it("gets each applied answer with the clock's time in the kept list's save, and is deleted at sign-out", async () => {
    const native = backend([[p("a")], new Error("timed out"), [p("a"), p("b")]]);
    await start({ accounts: [HOME] });
    await refreshes(2);
    expect(native.of("save_kept_list").map(({ apiUrl, account, at, peers }) => [apiUrl, account, at, peers])).toEqual([
      [HOME.apiUrl, "", String(START), JSON.stringify([p("a")])],
      [HOME.apiUrl, "", String(START + 2 * REFRESH_INTERVAL_MS), JSON.stringify([p("a"), p("b")])],
    ]);
    fireEvent.click(screen.getByTitle("Sign out"));
    await settle();
    expect(native.of("delete_history")).toEqual([{ apiUrl: HOME.apiUrl, account: "" }]);
  });
});
