// "is:new" in the app, over the joins that the native side's history answers.
import { fireEvent, render, screen } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { invoke } from "../native/bridge";
import { elapse, fakeTimersAt } from "../testing/interaction";
import { peer } from "../testing/peers";
import { fakeSettings } from "../testing/settings";
import { App, REFRESH_INTERVAL_MS } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const NOW = Date.parse("2024-05-09T16:03:00Z");
const HOUR = 3_600_000;

const rows = () => [...document.querySelectorAll(".peer-row")].map((row) => row.getAttribute("data-peer-id"));
const search = (value: string) => fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value } });
const historyCalls = () => vi.mocked(invoke).mock.calls.filter(([command]) => command === "history_events");

fakeTimersAt(NOW);

describe("is:new in the app", () => {
  it("reads the joins only for the term, and narrows the list to the peers joined in the last 24 hours", async () => {
    vi.mocked(invoke).mockImplementation(async (command) => {
      if (command === "fetch_peers") return [peer("p-new", { name: "new" }), peer("p-old", { name: "old" })];
      if (command === "get_server_name") return "Mesh";
      if (command === "history_events") {
        return {
          events: [
            { kind: "connected", id: "p-old", name: "old", at: NOW - HOUR },
            { kind: "joined", id: "p-new", name: "new", at: NOW - 2 * HOUR },
            { kind: "joined", id: "p-old", name: "old", at: NOW - 30 * HOUR },
          ],
          historySince: null,
          eventsSince: null,
        };
      }
      return null;
    });
    render(<App settings={fakeSettings({ accounts: [{ apiUrl: "https://mesh.example.com", token: "vmp_t" }] })} />);
    await elapse(0);
    await elapse(0);
    search("old");
    expect(rows()).toEqual(["p-old"]);
    expect(historyCalls()).toEqual([]);

    search("is:new");
    await elapse(0);
    expect(rows()).toEqual(["p-new"]);
    expect(historyCalls()).toEqual([
      ["history_events", { apiUrl: "https://mesh.example.com", account: "", before: "", limit: "1000", name: "" }],
    ]);
    search("-is:new");
    expect(rows()).toEqual(["p-old"]);

    // Read again once each answer is recorded, and not at all once the term is gone.
    await elapse(REFRESH_INTERVAL_MS);
    await elapse(1000);
    expect(historyCalls()).toHaveLength(2);
    search("new");
    await elapse(REFRESH_INTERVAL_MS);
    await elapse(1000);
    expect(historyCalls()).toHaveLength(2);
  });
});
