// Activity in the app: opened from the account menu and by "a", closed by
// Escape, over the account's history as the native side answers it.
import { act, fireEvent, render, screen, within } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { invoke } from "../native/bridge";
import type { HistoryQueries } from "../native/historyQueries";
import { elapse, fakeTimersAt, press } from "../testing/interaction";
import { peer } from "../testing/peers";
import { fakeSettings } from "../testing/settings";
import { HOVER_DELAY_MS } from "../peerList/PeerDetails";
import { REFRESH_INTERVAL_MS } from "../state/accountFeeds";
import { App } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const NOW = Date.parse("2024-05-09T16:03:00Z");

function queries(): HistoryQueries {
  return {
    peer: vi.fn(async () => null),
    events: vi.fn(async (_place, before) => ({
      events:
        before === null
          ? [
              { kind: "disconnected" as const, id: "p-db", name: "db-7", at: NOW - 60_000 },
              { kind: "joined" as const, id: "p-ci", name: "ci-12", at: NOW - 120_000 },
            ]
          : [],
      historySince: null,
    })),
  };
}

async function start(history: HistoryQueries) {
  vi.mocked(invoke).mockImplementation((command) =>
    Promise.resolve(
      command === "fetch_peers"
        ? [
            peer("p-db", { name: "db-7" }),
            peer("p-old", { name: "old", version: "0.1.0" }),
            peer("p-new", { name: "new", version: "0.2.0" }),
          ]
        : command === "get_server_name"
          ? "Mesh"
          : null,
    ),
  );
  const settings = fakeSettings({ accounts: [{ apiUrl: "https://mesh.example.com", token: "vmp_t" }] });
  render(<App settings={settings} historyQueries={history} />);
  await elapse(0);
  await elapse(0);
}

const rows = () => [...document.querySelectorAll(".activity-event .activity-text")].map((e) => e.textContent);

fakeTimersAt(NOW);

describe("Activity in the app", () => {
  it('opens from "Activity" in the account menu with the older agents counted, and goes back on Escape', async () => {
    const history = queries();
    await start(history);
    fireEvent.click(document.querySelector("button.app-title")!);
    fireEvent.click(within(screen.getByRole("menu")).getByRole("menuitem", { name: "Activity" }));
    await elapse(0);
    expect(rows()).toEqual(["\u2068db-7\u2069 disconnected", "\u2068ci-12\u2069 joined"]);
    expect(history.events).toHaveBeenCalledWith({ apiUrl: "https://mesh.example.com", account: "" }, null, 500, "");
    expect(screen.getByText("1 peer runs an older agent")).toBeTruthy();
    press("Escape");
    await elapse(0);
    expect(document.querySelector(".activity")).toBeNull();
    expect(document.querySelector(".peer-row")).not.toBeNull();
  });

  it('opens on "a" outside a text field, not while typing in the search', async () => {
    await start(queries());
    (document.querySelector("input.search") as HTMLInputElement).focus();
    press("a");
    await elapse(0);
    expect(document.querySelector(".activity")).toBeNull();
    (document.activeElement as HTMLElement).blur();
    press("a");
    await elapse(0);
    expect(rows()).toContain("\u2068db-7\u2069 disconnected");
  });
});

describe("The details card in the app", () => {
  it("reads the focused peer's history once, not again at each refresh", async () => {
    const history = queries();
    await start(history);
    act(() => document.querySelector<HTMLElement>(".peer-row")!.focus());
    // The focus rests, and the page is idle.
    await elapse(HOVER_DELAY_MS + 1000);
    expect(document.querySelector(".peer-details")).not.toBeNull();
    expect(history.peer).toHaveBeenCalledTimes(2);
    const fetches = () => vi.mocked(invoke).mock.calls.filter(([command]) => command === "fetch_peers").length;
    const before = fetches();
    await elapse(REFRESH_INTERVAL_MS);
    await elapse(REFRESH_INTERVAL_MS);
    expect(fetches()).toBe(before + 2);
    expect(document.querySelector(".peer-details")).not.toBeNull();
    expect(history.peer).toHaveBeenCalledTimes(2);
  });
});
