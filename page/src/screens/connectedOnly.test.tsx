import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Peer } from "../model/types";
import { invoke } from "../native/bridge";
import type { Settings } from "../native/settings";
import { elapse, press } from "../testing/interaction";
import { fakeSettings } from "../testing/settings";
import { group, peer } from "../testing/peers";
import { App } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const ops = group("g-ops", "Ops");
const web = peer("p-web", { name: "web", connected: true, groups: [ops] });
const db = peer("p-db", { name: "db", groups: [ops] });
const kiosk = peer("p-kiosk", { name: "kiosk" });

/** Signed in, with the given stored choice and favourites. */
function storedSettings(connectedOnly: boolean, favorites: string[] = []) {
  return fakeSettings({ accounts: [{ apiUrl: "https://mesh.example.com", token: "vmp_t", favorites }], connectedOnly });
}

/** Starts the page; every refresh answers with `peers`. */
async function start(settings: Settings, peers: Peer[] = [web, db, kiosk]) {
  vi.mocked(invoke).mockImplementation((command) =>
    Promise.resolve(command === "fetch_peers" ? peers : command === "get_server_name" ? "Mesh" : null),
  );
  render(<App settings={settings} />);
  await elapse(0);
  await elapse(0);
  // The time of day shows that the first refresh has been applied.
  expect(status()).toContain(" · ");
}

const toggle = () => screen.getByRole("button", { name: "Connected only" });
const pressed = () => toggle().getAttribute("aria-pressed");
/** Each section header as title and badge ("Ops1/2"), top to bottom. */
const headers = () =>
  [...document.querySelectorAll("main.list button[aria-expanded]")].map((h) => h.textContent!.slice(1));
const rows = () => [...document.querySelectorAll(".peer-row")].map((row) => row.getAttribute("data-peer-id"));
const status = () => document.querySelector(".app-sub")!.textContent;
const emptyText = () => document.querySelector(".list > .centered.muted")?.textContent ?? null;

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("Connected only", () => {
  it("hides the peers that are not connected, badges count what is shown, and the top bar counts all", async () => {
    await start(storedSettings(false));
    const allPeers = status();
    expect(allPeers).toMatch(/^1\/3 connected · /);
    expect(pressed()).toBe("false");
    expect(headers()).toEqual(["Ops1/2", "Ungrouped0/1"]);

    fireEvent.click(toggle());
    expect(pressed()).toBe("true");
    expect(headers()).toEqual(["Ops1/1"]);
    expect(rows()).toEqual(["p-web"]);
    expect(status()).toBe(allPeers);

    fireEvent.click(toggle());
    expect(pressed()).toBe("false");
    expect(headers()).toEqual(["Ops1/2", "Ungrouped0/1"]);
  });

  it("applies together with the search", async () => {
    await start(storedSettings(true), [web, db, peer("p-web2", { name: "web2", connected: true }), kiosk]);
    fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value: "web2" } });
    expect(headers()).toEqual(["Ungrouped1/1"]);
    fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value: "" } });
    expect(rows()).toEqual(["p-web", "p-web2"]);
  });

  it.each([
    { name: "every peer disconnected", peers: [db, kiosk], favorites: [], text: "No matches." },
    { name: "no peers at all", peers: [], favorites: [], text: "No matches." },
    { name: "every peer disconnected, one a favourite", peers: [db, kiosk], favorites: ["p-db"], text: null },
  ])("with $name the list says what a search would", async ({ peers, favorites, text }) => {
    await start(storedSettings(true, favorites), peers);
    expect(emptyText()).toBe(text);
    if (text === null) {
      expect(headers()).toEqual(["Favorites0/0"]);
      expect(screen.getByText("No matching clients")).toBeTruthy();
    }
  });

  it.each([
    { stored: false, shown: ["p-web", "p-db", "p-kiosk"] },
    { stored: true, shown: ["p-web"] },
  ])(
    "starts as stored ($stored), writes nothing until pressed, then saves each press in order",
    async ({ stored, shown }) => {
      const settings = storedSettings(stored);
      await start(settings);
      expect(pressed()).toBe(String(stored));
      expect(rows()).toEqual(shown);
      expect(settings.saveConnectedOnly).not.toHaveBeenCalled();

      fireEvent.click(toggle());
      fireEvent.click(toggle());
      fireEvent.click(toggle());
      expect(settings.saveConnectedOnly.mock.calls).toEqual([[!stored], [stored], [!stored]]);
    },
  );

  it('"c" toggles it outside text fields only', async () => {
    const settings = storedSettings(false);
    await start(settings);
    expect(press("c")).toBe(true);
    expect(pressed()).toBe("true");

    const search = screen.getByPlaceholderText("Search…");
    search.focus();
    expect(press("c")).toBe(false);
    expect(pressed()).toBe("true");
    expect(settings.saveConnectedOnly.mock.calls).toEqual([[true]]);
  });

  it("stays on when the choice cannot be saved, without a message", async () => {
    const settings = storedSettings(false);
    settings.saveConnectedOnly.mockImplementation(() => Promise.reject("disk full"));
    await start(settings);
    fireEvent.click(toggle());
    await elapse(0);
    expect(pressed()).toBe("true");
    expect(screen.queryByText("disk full")).toBeNull();
  });
});
