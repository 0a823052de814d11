import { act, cleanup, render, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createManualClock } from "../model/clock";
import { DAY_MS, HOUR_MS, type Stretch } from "../model/historyText";
import type { HistoryQueries, PeerHistory } from "../native/historyQueries";
import { ClockContext } from "../state/clockContext";
import { type HistorySource, HistorySourceContext } from "../state/historyContext";
import { elapse } from "../testing/interaction";
import { listProps, rowNamed } from "../testing/list";
import { peer, section } from "../testing/peers";
import { HOVER_DELAY_MS } from "./PeerDetails";
import { SectionList } from "./SectionList";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));

// 16:03 in Berlin; the test runs in that zone's neighbour UTC, so times are written in UTC.
const NOW = Date.parse("2024-05-09T16:03:00Z");
const db7 = peer("p-db7", { name: "db-7", connected: false });
const web = peer("p-web", { name: "web-1", connected: true });
const place = { apiUrl: "https://a", account: "" };

function history(part: Partial<PeerHistory>): PeerHistory {
  return {
    state: null,
    since: null,
    sinceBefore: false,
    stretches: [],
    connectedShare: null,
    disconnects: 0,
    historySince: null,
    ...part,
  };
}

/** A source over answers given per peer id; each call is noted as [id, to - from]. */
function sourceOf(answers: Record<string, (from: number, to: number) => PeerHistory | null>) {
  const asked: [string, number][] = [];
  const queries: HistoryQueries = {
    peer: vi.fn(async (_place, id: string, from: number, to: number) => {
      asked.push([id, to - from]);
      return answers[id]?.(from, to) ?? null;
    }),
    events: vi.fn(),
  };
  const source: HistorySource = { placeOf: (id) => (id in answers ? { place, id } : null), queries };
  return { source, asked };
}

/** Long enough for the page's idle callback, which the fake timers run at its timeout at the latest. */
const IDLE_WAIT_MS = 1000;

describe("the history in the details card", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(NOW);
    vi.stubEnv("TZ", "UTC");
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.unstubAllEnvs();
  });

  const show = (source: HistorySource | null, name = "db-7") => {
    render(
      <ClockContext.Provider value={createManualClock(NOW)}>
        <HistorySourceContext.Provider value={source}>
          <SectionList {...listProps({ sections: [section("g", "Ops", [db7, web])] })} />
        </HistorySourceContext.Provider>
      </ClockContext.Provider>,
    );
    act(() => rowNamed(name).focus());
  };
  /** The focus rests on the row as long as the card waits before asking, and the page is idle. */
  const rest = () => elapse(HOVER_DELAY_MS + IDLE_WAIT_MS);
  const card = () => screen.getByRole("tooltip");

  it("reads both ranges when it opens, and shows the state, since when and the bars", async () => {
    const downAt = NOW - 2 * HOUR_MS;
    const { source, asked } = sourceOf({
      "p-db7": (from, to) =>
        history({
          state: "offline",
          since: downAt,
          stretches: [
            { from, to: downAt, state: "connected" },
            { from: downAt, to, state: "offline" },
          ],
          connectedShare: (downAt - from) / (to - from),
          disconnects: 1,
        }),
    });
    show(source);
    await rest();
    expect(asked).toEqual([
      ["p-db7", DAY_MS],
      ["p-db7", 7 * DAY_MS],
    ]);
    expect(within(card()).getByText(/^Offline since 14:03$|^Offline since 2:03/)).toBeTruthy();
    const [day, week] = within(card()).getAllByRole("img");
    expect(day.getAttribute("aria-label")).toBe("Last 24 hours: connected 91 % of the time observed, 1 disconnect");
    expect(week.getAttribute("aria-label")).toBe("Last 7 days: connected 98 % of the time observed, 1 disconnect");
    // The last twelfth of the day's bar is the offline stretch.
    const rects = [...day.querySelectorAll("rect")].map((r) => [
      r.getAttribute("class"),
      r.getAttribute("x"),
      r.getAttribute("width"),
    ]);
    expect(rects).toEqual([
      ["history-connected", "0", "176"],
      ["history-offline", "176", "16"],
    ]);
  });

  it.each<[string, Partial<PeerHistory>, string[]]>([
    ["no change seen", { state: "connected", since: NOW - HOUR_MS, sinceBefore: true }, ["Connected since before"]],
    [
      "the oldest dropped",
      { state: "connected", since: NOW - HOUR_MS, historySince: Date.parse("2024-04-12T10:00:00Z") },
      ["History since"],
    ],
    ["nothing known of the state", { connectedShare: null }, ["Last 24 hours: not observed"]],
  ])("%s", async (_, part, texts) => {
    show(sourceOf({ "p-db7": () => history(part) }).source);
    await rest();
    for (const text of texts) {
      const found = [...card().querySelectorAll("*")].some(
        (el) => el.textContent?.startsWith(text) || el.getAttribute("aria-label")?.startsWith(text),
      );
      expect(found, text).toBe(true);
    }
  });

  it("shows none without a history, or when its call failed", async () => {
    show(null);
    await rest();
    expect(within(card()).queryAllByRole("img")).toEqual([]);
    cleanup();
    show(sourceOf({ "p-db7": () => null }).source);
    await rest();
    expect(within(card()).queryAllByRole("img")).toEqual([]);
  });

  it("an answer for a peer whose card has gone does not land on the next one", async () => {
    let release: () => void = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    const queries: HistoryQueries = {
      peer: vi.fn(async (_p, id: string) => {
        if (id === "p-db7") await held;
        return history({ state: id === "p-db7" ? "offline" : "connected", since: NOW - HOUR_MS });
      }),
      events: vi.fn(),
    };
    show({ placeOf: (id) => ({ place, id }), queries });
    await rest();
    act(() => rowNamed("web-1").focus());
    await rest();
    release();
    await elapse(0);
    expect(within(card()).getByText(/^Connected since/)).toBeTruthy();
    expect(within(card()).queryByText(/^Offline since/)).toBeNull();
  });

  it("is read for the row the focus rests on, not for each row it passes", async () => {
    const { source, asked } = sourceOf({ "p-db7": () => history({}), "p-web": () => history({}) });
    show(source);
    await elapse(HOVER_DELAY_MS - 1);
    act(() => rowNamed("web-1").focus());
    await elapse(HOVER_DELAY_MS - 1);
    expect(asked).toEqual([]);
    await elapse(1 + IDLE_WAIT_MS);
    expect(asked.map(([id]) => id)).toEqual(["p-web", "p-web"]);
  });

  it("draws a month of flaps in a bounded number of pieces", async () => {
    const flaps = (from: number, to: number) => {
      const stretches: Stretch[] = [];
      for (let t = from; t < to; t += 15 * 60_000) {
        stretches.push({ from: t, to: t + 15 * 60_000, state: stretches.length % 2 ? "offline" : "connected" });
      }
      return history({
        state: "connected",
        since: NOW - 60_000,
        stretches,
        connectedShare: 0.5,
        disconnects: stretches.length / 2,
      });
    };
    show(sourceOf({ "p-db7": flaps }).source);
    await rest();
    expect(card().querySelectorAll("rect").length).toBeLessThanOrEqual(2 * 192);
  });
});
