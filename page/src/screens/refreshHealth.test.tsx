// A rejected token and a server out of reach, as the screen and the tray show
// them: "Sign in again" under the banner, the list's age from the second
// failure in a row, and the health handed to the tray.

import { cleanup, fireEvent, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { timeOfDay } from "../model/timeOfDay";
import type { Credentials, Peer } from "../model/types";
import { invoke, NativeError } from "../native/bridge";
import { elapse, settle } from "../testing/interaction";
import { startApp } from "../testing/app";
import { peer } from "../testing/peers";
import { ALREADY_SIGNED_IN, REFRESH_INTERVAL_MS, sameUrlNeeded } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const HOME: Credentials = { apiUrl: "https://mesh.example.com", token: "vmp_old" };
const WORK: Credentials = { apiUrl: "https://mesh.example.com", token: "vmp_work" };
const NEW_TOKEN = "vmp_new";
const REJECTED = "Velmora API error (401 Unauthorized): 401 Unauthorized";

const rejection = (status: number) => new NativeError(`Velmora API error (${status} Status): ${status}`);
const unreachable = () => new NativeError("error sending request for url (https://mesh.example.com/api/peers)");

const web = peer("p-web", { name: "web-1", connected: true, ip: "100.64.0.11" });
const db = peer("p-db", { name: "db-7", connected: false });

/**
 * The native side: the server answers each token as `server[token]` says (a
 * list, or an error to reject with); unknown tokens are rejected with 401.
 * Every call is noted in order.
 */
function backend(server: Record<string, Peer[] | Error>) {
  const calls: { command: string; args: Record<string, unknown> }[] = [];
  const answer = (token: string) => {
    const given = server[token] ?? new NativeError(REJECTED);
    return given instanceof Error ? Promise.reject(given) : Promise.resolve(given);
  };
  vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
    calls.push({ command, args });
    switch (command) {
      case "fetch_peers":
        return answer(args.token as string);
      case "test_connection":
        return answer(args.token as string).then(() => null);
      case "get_server_name":
        return Promise.resolve("mesh.example.com");
      default:
        return Promise.resolve(null);
    }
  }) as typeof invoke);
  return {
    server,
    calls,
    names: () => calls.map((c) => c.command),
    of: (command: string) => calls.filter((c) => c.command === command).map((c) => c.args),
    fetched: () => calls.filter((c) => c.command === "fetch_peers").map((c) => c.args.token),
  };
}

const last = <T,>(list: T[]): T => list[list.length - 1];

const start = startApp;

async function refreshNow() {
  fireEvent.click(screen.getByTitle("Refresh"));
  await settle();
}

const banner = () => document.querySelector(".banner")?.textContent ?? null;
const signInAgain = () => screen.queryByRole("button", { name: "Sign in again" });
const ageLine = () => document.querySelector(".kept-list")?.textContent ?? null;
const rows = () => [...document.querySelectorAll(".peer-row")].map((row) => row.getAttribute("data-peer-id"));
const tokenField = () => screen.getByLabelText("Access token") as HTMLInputElement;
const urlField = () => screen.getByLabelText("Management API URL") as HTMLInputElement;

async function submit(token: string, apiUrl?: string) {
  if (apiUrl !== undefined) fireEvent.input(urlField(), { target: { value: apiUrl } });
  fireEvent.input(tokenField(), { target: { value: token } });
  fireEvent.submit(tokenField().closest("form")!);
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2024, 4, 6, 10, 42, 10));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("a rejected token", () => {
  it.each<[string, () => Error, boolean]>([
    ["401", () => rejection(401), true],
    ["403", () => rejection(403), true],
    ["500", () => rejection(500), false],
    ["404", () => rejection(404), false],
    ["no answer", unreachable, false],
  ])("%s: the banner keeps its text; only a rejection adds Sign in again, outside it", async (_, failure, offered) => {
    const native = backend({ [HOME.token]: [web] });
    await start({ accounts: [HOME] });
    native.server[HOME.token] = failure();
    await refreshNow();
    expect(banner()).toBe(failure().message);
    expect(!!signInAgain()).toBe(offered);
    if (offered) expect(signInAgain()!.closest(".banner")).toBeNull();
    expect(rows()).toEqual(["p-web"]);
  });

  it("Sign in again opens the form with the account's URL, and Cancel keeps everything as it was", async () => {
    const native = backend({ [HOME.token]: [web, db] });
    const settings = await start({ accounts: [HOME], favorites: ["p-db"], watched: ["p-web"] });
    delete native.server[HOME.token];
    await refreshNow();
    const shown = rows();
    fireEvent.click(signInAgain()!);

    expect(urlField().value).toBe(HOME.apiUrl);
    expect(tokenField().value).toBe("");
    // Not signed out: the timer still refreshes the account with its token.
    const before = native.fetched().length;
    await elapse(REFRESH_INTERVAL_MS);
    expect(native.fetched().slice(before)).toEqual([HOME.token]);

    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(rows()).toEqual(shown);
    expect(screen.getByText("Favorites")).toBeTruthy();
    expect(banner()).toBe(REJECTED);
    expect(signInAgain()).not.toBeNull();
    expect(settings.removeAccount).not.toHaveBeenCalled();
    expect(settings.replaceToken).not.toHaveBeenCalled();
    expect(native.of("clear_tray")).toEqual([]);
  });

  it("a new token replaces the old one only once the server took it, and the list comes back at once", async () => {
    const native = backend({ [HOME.token]: [web, db] });
    const settings = await start({ accounts: [HOME], favorites: ["p-db"], watched: ["p-web"] });
    delete native.server[HOME.token];
    await refreshNow();
    fireEvent.click(signInAgain()!);

    // A token the server refuses too: the form says so and nothing is stored.
    await submit("vmp_also_wrong");
    expect(screen.getByText(REJECTED, { selector: ".error" })).toBeTruthy();
    expect(settings.replaceToken).not.toHaveBeenCalled();

    native.server[NEW_TOKEN] = [web, db];
    const callsBefore = native.calls.length;
    await submit(NEW_TOKEN);
    const order = native.names().slice(callsBefore);
    expect(order[0]).toBe("test_connection");
    expect(last(native.of("test_connection"))).toEqual({ apiUrl: HOME.apiUrl, token: NEW_TOKEN });
    expect(settings.replaceToken).toHaveBeenCalledTimes(1);
    expect(settings.replaceToken).toHaveBeenCalledWith(
      expect.objectContaining({ id: "1", token: HOME.token }),
      NEW_TOKEN,
    );
    // Refreshed at once with the new token, without waiting for the timer.
    expect(last(native.fetched())).toBe(NEW_TOKEN);
    expect(banner()).toBeNull();
    expect(signInAgain()).toBeNull();
    // The account is the same one: its favourite still leads the list, and no sign-in happened.
    expect(screen.getByText("Favorites")).toBeTruthy();
    expect(settings.addAccount).not.toHaveBeenCalled();
    expect(settings.removeAccount).not.toHaveBeenCalled();

    // From now on the timer uses the new token only.
    const before = native.fetched().length;
    await elapse(REFRESH_INTERVAL_MS);
    expect(native.fetched().slice(before)).toEqual([NEW_TOKEN]);
  });

  it.each<[string, string, string, () => string]>([
    ["another URL", "https://elsewhere.example.com", NEW_TOKEN, () => sameUrlNeeded(HOME.apiUrl)],
    ["the token of another account signed in", HOME.apiUrl, WORK.token, () => ALREADY_SIGNED_IN],
  ])("refuses %s without asking the server", async (_, apiUrl, token, error) => {
    const native = backend({ [HOME.token]: [web], [WORK.token]: [db] });
    const settings = await start({ accounts: [WORK, HOME], activeId: "2" });
    delete native.server[HOME.token];
    await refreshNow();
    fireEvent.click(signInAgain()!);
    const tested = native.of("test_connection").length;
    await submit(token, apiUrl);
    expect(screen.getByText(error(), { selector: ".error" })).toBeTruthy();
    expect(native.of("test_connection")).toHaveLength(tested);
    expect(settings.replaceToken).not.toHaveBeenCalled();
  });
});

describe("the list's age while refreshes fail", () => {
  it("shows from the second failure in a row, and goes with the next success", async () => {
    const native = backend({ [HOME.token]: [web] });
    await start({ accounts: [HOME] });
    native.server[HOME.token] = unreachable();

    await elapse(REFRESH_INTERVAL_MS);
    expect(banner()).not.toBeNull();
    expect(ageLine()).toBeNull();

    await elapse(REFRESH_INTERVAL_MS);
    expect(ageLine()).toMatch(/^List from 10:42.*, 1 minute ago$/);
    expect(rows()).toEqual(["p-web"]);

    native.server[HOME.token] = [web];
    await refreshNow();
    expect(ageLine()).toBeNull();

    // The count starts again after a success.
    native.server[HOME.token] = rejection(503);
    await refreshNow();
    expect(ageLine()).toBeNull();
  });
});

describe("the tray's health", () => {
  const health = (native: ReturnType<typeof backend>) => native.of("update_tray_health");

  it("follows the active account: rejected, unreachable since the first failure, then well again", async () => {
    const native = backend({ [HOME.token]: [web] });
    await start({ accounts: [HOME] });
    expect(health(native)).toEqual([]);

    native.server[HOME.token] = unreachable();
    await refreshNow();
    await elapse(REFRESH_INTERVAL_MS);
    expect(health(native)).toEqual([{ health: "unreachable", since: timeOfDay(new Date(2024, 4, 6, 10, 42)) }]);

    native.server[HOME.token] = rejection(401);
    await refreshNow();
    expect(last(health(native))).toEqual({ health: "rejected", since: "" });

    native.server[HOME.token] = [web];
    await refreshNow();
    expect(last(health(native))).toEqual({ health: "none", since: "" });
    // The tray's summary never waited for any of it.
    expect(native.of("update_tray").length).toBeGreaterThan(0);
  });
});

describe("the tray's count while refreshes fail", () => {
  const asOf = (native: ReturnType<typeof backend>) => native.of("update_tray").map((args) => args.asOf);

  it("says how old it is from the second failure in a row, as of the last success, and no more after the next", async () => {
    const native = backend({ [HOME.token]: [web] });
    await start({ accounts: [HOME] });
    const refreshed = new Date();
    expect(asOf(native)).toEqual([""]);

    native.server[HOME.token] = unreachable();
    await elapse(REFRESH_INTERVAL_MS);
    expect(asOf(native)).toEqual([""]);
    await elapse(REFRESH_INTERVAL_MS);
    expect(asOf(native)).toEqual(["", timeOfDay(refreshed)]);
    expect(last(native.of("update_tray")).connected).toBe("1");
    // The title still says why: the health goes on beside the summary.
    expect(last(native.of("update_tray_health")).health).toBe("unreachable");
    await elapse(REFRESH_INTERVAL_MS);
    expect(asOf(native)).toHaveLength(2);

    native.server[HOME.token] = [web, db];
    await refreshNow();
    expect(last(native.of("update_tray"))).toMatchObject({ connected: "1", total: "2", asOf: "" });
  });
});
