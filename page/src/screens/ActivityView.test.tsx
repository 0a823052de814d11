import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ActivitySource, FetchEvents, PagedEvent } from "../model/activityPager";
import { createManualClock } from "../model/clock";
import { ClockContext } from "../state/clockContext";
import { ActivityView, appendRows } from "./ActivityView";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));

const NOW = Date.parse("2024-05-09T16:03:00Z");
const HOUR = 3_600_000;
const ev = (name: string, kind: PagedEvent["kind"], at: number): PagedEvent => ({ kind, id: `p-${name}`, name, at });

/** history_events over fixed events per account key, noting each call's name. */
function native(byAccount: Record<string, PagedEvent[]>) {
  const names: string[] = [];
  const fetch: FetchEvents = vi.fn(async (place, before, limit, name) => {
    names.push(name);
    const events = (byAccount[place.account] ?? [])
      .filter((e) => (before === null || e.at < before) && e.name.toLowerCase().includes(name.toLowerCase()))
      .sort((a, b) => b.at - a.at)
      .slice(0, limit);
    return { events, historySince: null };
  });
  return { fetch, names };
}

const only: ActivitySource[] = [{ place: { apiUrl: "https://a", account: "" }, account: null }];

/** Lets the calls' answers land and be drawn. */
async function settle() {
  for (let i = 0; i < 5; i++) await act(async () => {});
}

async function show(props: Partial<Parameters<typeof ActivityView>[0]> & { fetch: FetchEvents }) {
  const onBack = vi.fn();
  const view = render(
    <ClockContext.Provider value={createManualClock(NOW)}>
      <ActivityView title="Work" sources={only} olderAgents={0} onBack={onBack} {...props} />
    </ClockContext.Provider>,
  );
  await settle();
  return { onBack, view };
}

const lines = () =>
  [...document.querySelectorAll(".activity-day, .activity-event")].map((row) =>
    row.classList.contains("activity-day") ? `# ${row.textContent}` : row.querySelector(".activity-text")!.textContent,
  );

describe("appendRows", () => {
  // Times in quarter hours, the span that shares a day in every zone.
  const Q = 900_000;
  const day = (at: number) => (at >= 100 * Q ? "Today" : at >= 50 * Q ? "Yesterday" : "7 May");
  const e = (at: number) => ({ ...ev("x", "joined", at * Q), account: null });
  const read = (rows: ReturnType<typeof appendRows>) => rows.map((r) => (r.kind === "day" ? r.text : r.event.at / Q));

  it("heads each day once, and goes on under the last heading", () => {
    const first = appendRows([], [e(120), e(110), e(60)], 0, day);
    expect(read(first)).toEqual(["Today", 120, 110, "Yesterday", 60]);
    expect(read(appendRows(first, [e(55), e(10)], 0, day)).slice(5)).toEqual([55, "7 May", 10]);
  });
});

describe("Activity", () => {
  afterEach(cleanup);

  it("lists the events newest first under Today, Yesterday and dates, as notifications say them", async () => {
    const { fetch } = native({
      "": [
        ev("db-7", "disconnected", NOW - HOUR),
        ev("ci-12", "joined", NOW - 2 * HOUR),
        ev("old-vm", "removed", NOW - 30 * HOUR),
        ev("db-7", "connected", NOW - 3 * 24 * HOUR),
      ],
    });
    await show({ fetch });
    expect(lines()).toEqual([
      "# Today",
      "\u2068db-7\u2069 disconnected",
      "\u2068ci-12\u2069 joined",
      "# Yesterday",
      "\u2068old-vm\u2069 removed",
      expect.stringMatching(/^# (6 May 2024|May 6, 2024)$/),
      "\u2068db-7\u2069 connected",
    ]);
    expect(document.querySelector(".activity-time")!.textContent).toMatch(/\d/);
  });

  it("narrows by peer name as the search is typed", async () => {
    const { fetch, names } = native({
      "": [ev("db-7", "disconnected", NOW - HOUR), ev("web-1", "joined", NOW - HOUR)],
    });
    await show({ fetch });
    fireEvent.input(screen.getByRole("searchbox"), { target: { value: "DB" } });
    await settle();
    expect(names[names.length - 1]).toBe("DB");
    expect(lines()).toEqual(["# Today", "\u2068db-7\u2069 disconnected"]);
  });

  it("in All accounts, spans them with each event's account", async () => {
    const { fetch } = native({
      "": [ev("db-7", "disconnected", NOW - HOUR)],
      "2": [ev("nas", "joined", NOW - 2 * HOUR)],
    });
    await show({
      fetch,
      title: "All accounts",
      sources: [
        { place: { apiUrl: "https://a", account: "" }, account: "Work" },
        { place: { apiUrl: "https://a", account: "2" }, account: "Home" },
      ],
    });
    expect(lines()).toEqual(["# Today", "\u2068db-7\u2069 disconnected", "\u2068nas\u2069 joined"]);
    const accounts = [...document.querySelectorAll(".activity-account")].map((el) => el.textContent);
    expect(accounts).toEqual(["Work", "Home"]);
  });

  it("says how many peers run an older agent, only when any do", async () => {
    const { fetch } = native({});
    const { view } = await show({ fetch, olderAgents: 4 });
    expect(screen.getByText("4 peers run an older agent")).toBeTruthy();
    view.unmount();
    await show({ fetch, olderAgents: 0 });
    expect(screen.queryByText(/older agent/)).toBeNull();
    expect(screen.getByText("No activity yet.")).toBeTruthy();
  });

  it("Escape clears the search first, then goes back to the list", async () => {
    const { fetch } = native({});
    const { onBack } = await show({ fetch });
    const field = screen.getByRole("searchbox") as HTMLInputElement;
    fireEvent.input(field, { target: { value: "db" } });
    await settle();
    fireEvent.keyDown(field, { key: "Escape" });
    await settle();
    expect(field.value).toBe("");
    expect(onBack).not.toHaveBeenCalled();
    fireEvent.keyDown(field, { key: "Escape" });
    expect(onBack).toHaveBeenCalledTimes(1);
  });

  it("stays light over a day of events at 20,000 peers: a page read at a time, a window drawn", async () => {
    const day: PagedEvent[] = [];
    for (let i = 0; i < 50_000; i++) {
      day.push(ev(`peer-${i % 20_000}`, i % 2 ? "connected" : "disconnected", NOW - i * 1700));
    }
    const { fetch } = native({ "": day });
    await show({ fetch });
    expect(fetch).toHaveBeenCalledTimes(1);
    // Scrolled towards the end of the first page: the next is read, and only rows near the visible part are drawn.
    const area = document.querySelector<HTMLElement>("main.activity-list")!;
    const rows = area.querySelector<HTMLElement>('[role="list"]')!;
    const rect = { top: -13_000, bottom: 0, left: 0, right: 0, width: 0, height: 0, x: 0, y: -13_000 };
    vi.spyOn(rows, "getBoundingClientRect").mockReturnValue({ ...rect, toJSON: () => rect });
    area.scrollTop = 13_000;
    fireEvent.scroll(area);
    await settle();
    expect(fetch).toHaveBeenCalledTimes(2);
    const drawn = [...document.querySelectorAll<HTMLElement>(".activity-event")];
    expect(drawn.length).toBeGreaterThan(0);
    expect(drawn.length).toBeLessThan(200);
    expect(parseFloat(drawn[0].style.top)).toBeGreaterThan(12_000);
  });
});
