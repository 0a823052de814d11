import { cleanup, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Peer } from "../model/types";
import { invoke } from "../native/bridge";
import { elapse } from "../testing/interaction";
import { peer } from "../testing/peers";
import { fakeSettings } from "../testing/settings";
import { App, REFRESH_INTERVAL_MS } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const API_URL = "https://mesh.example.com";

/** The answers to come, one a refresh; the last one stays. */
function serve(answers: Peer[][]) {
  const fetched: string[] = [];
  vi.mocked(invoke).mockImplementation(((command: string) => {
    if (command === "fetch_peers") {
      fetched.push(command);
      return Promise.resolve(answers.length > 1 ? answers.shift()! : answers[0]);
    }
    return Promise.resolve(command === "get_server_name" ? "Mesh" : null);
  }) as typeof invoke);
  return fetched;
}

let hidden = false;
function setHidden(value: boolean) {
  hidden = value;
  document.dispatchEvent(new Event("visibilitychange"));
}

const rows = () => [...document.querySelectorAll(".peer-row")].map((row) => row.getAttribute("data-peer-id"));

beforeEach(() => {
  vi.useFakeTimers();
  hidden = false;
  vi.spyOn(document, "hidden", "get").mockImplementation(() => hidden);
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => (hidden ? "hidden" : "visible"));
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe("a hidden window", () => {
  it("refreshes without drawing, and shows the latest list when it shows again", async () => {
    const fetched = serve([
      [peer("a")],
      [peer("a"), peer("b")],
      [peer("a"), peer("b"), peer("c", { connected: true })],
    ]);
    render(<App settings={fakeSettings({ accounts: [{ apiUrl: API_URL, token: "vmp_t" }] })} />);
    await elapse(0);
    await elapse(0);
    expect(rows()).toEqual(["a"]);

    setHidden(true);
    const changes: MutationRecord[] = [];
    const observer = new MutationObserver((records) => changes.push(...records));
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    await elapse(REFRESH_INTERVAL_MS);
    await elapse(REFRESH_INTERVAL_MS);
    await elapse(0);
    observer.disconnect();
    expect(fetched).toHaveLength(3);
    expect(changes).toEqual([]);

    setHidden(false);
    await elapse(0);
    expect(rows()).toEqual(["c", "a", "b"]);
    expect(screen.getByText(/1\/3 connected/)).toBeTruthy();
  });
});
