// The page on a clock of its own: the refresh timer, the status line, the
// list's age and the tray's "since" all go by it, not by the computer's.

import { act, cleanup, fireEvent, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createManualClock, type DrivenClock } from "../model/clock";
import { timeOfDay } from "../model/timeOfDay";
import type { Peer } from "../model/types";
import { invoke, NativeError } from "../native/bridge";
import { KEPT_LIST_TICK_MS } from "./KeptListLine";
import { elapse, settle } from "../testing/interaction";
import { startApp } from "../testing/app";
import { peer } from "../testing/peers";
import { REFRESH_INTERVAL_MS } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const HOME = { apiUrl: "https://mesh.example.com", token: "vmp_home" };
const web = peer("p-web", { name: "web-1", connected: true });
const DAY = 24 * 60 * 60 * 1000;
// The page's time and the computer's lie years apart, so a time read past the clock shows.
const PAGE_START = new Date(2024, 4, 6, 10, 42, 10).getTime();
const COMPUTER_TIME = new Date(2031, 0, 2, 3, 4, 5);

/** The server answers with `answer` (an Error fails the refresh); every call is noted. */
function backend(answer: { current: Peer[] | Error }) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
    calls.push({ command, args });
    if (command === "fetch_peers") {
      const given = answer.current;
      return given instanceof Error ? Promise.reject(given) : Promise.resolve(given);
    }
    if (command === "get_server_name") return Promise.resolve("Mesh");
    return Promise.resolve(null);
  }) as typeof invoke);
  return {
    fetches: () => calls.filter((c) => c.command === "fetch_peers").length,
    of: (command: string) => calls.filter((c) => c.command === command).map((c) => c.args),
  };
}

async function advance(clock: DrivenClock, ms: number) {
  await act(() => clock.advance(ms));
  await settle();
}

const status = () => document.querySelector(".app-sub")!.textContent;
const ageLine = () => document.querySelector(".kept-list")?.textContent ?? null;
const clockTime = (ms: number) =>
  new Date(ms).toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit", second: "2-digit" });

let clock: DrivenClock;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(COMPUTER_TIME);
  clock = createManualClock(PAGE_START);
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the page on its clock", () => {
  it("refreshes once per period of the clock, from the start, not by the computer's timers", async () => {
    const native = backend({ current: [web] });
    await startApp({ accounts: [HOME] }, clock);
    expect(native.fetches()).toBe(1);
    expect(status()).toBe(`1/1 connected · ${clockTime(PAGE_START)}`);

    await elapse(3 * REFRESH_INTERVAL_MS);
    expect(native.fetches()).toBe(1);

    await advance(clock, REFRESH_INTERVAL_MS - 1);
    expect(native.fetches()).toBe(1);
    await advance(clock, 1);
    expect(native.fetches()).toBe(2);
    expect(status()).toBe(`1/1 connected · ${clockTime(PAGE_START + REFRESH_INTERVAL_MS)}`);

    // The refresh button neither shifts the period nor counts for it.
    await advance(clock, 10000);
    fireEvent.click(screen.getByTitle("Refresh"));
    await settle();
    expect(native.fetches()).toBe(3);
    await advance(clock, REFRESH_INTERVAL_MS - 10000);
    expect(native.fetches()).toBe(4);

    // One long advance: a refresh for each period on the way.
    await advance(clock, 3 * REFRESH_INTERVAL_MS);
    expect(native.fetches()).toBe(7);

    // Setting the clock starts none.
    await act(() => clock.set(PAGE_START + 2 * DAY));
    await settle();
    expect(native.fetches()).toBe(7);
  });

  it("dates the list's age and the tray's since by the clock, and ages the line as the clock moves", async () => {
    const answer: { current: Peer[] | Error } = { current: [web] };
    const native = backend(answer);
    await startApp({ accounts: [HOME] }, clock);
    answer.current = new NativeError("error sending request for url (https://mesh.example.com/api/peers)");

    await advance(clock, REFRESH_INTERVAL_MS);
    await advance(clock, REFRESH_INTERVAL_MS);
    expect(ageLine()).toMatch(/^List from 10:42.*, 1 minute ago$/);
    expect(native.of("update_tray_health")).toEqual([{ health: "unreachable", since: timeOfDay(PAGE_START) }]);

    await advance(clock, KEPT_LIST_TICK_MS);
    expect(ageLine()).toMatch(/, 1 minute ago$/);
    await act(() => clock.set(clock.now() + 2 * DAY));
    await advance(clock, KEPT_LIST_TICK_MS);
    expect(ageLine()).toMatch(/^List from .*2024.*, 2 days ago$/);
  });
});
