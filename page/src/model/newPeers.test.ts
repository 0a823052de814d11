import { describe, expect, it, vi } from "vitest";
import type { PagedEvent } from "./activityPager";
import { joinedSince, NEW_PEER_MAX_PAGES, NEW_PEER_PAGE, NEW_PEER_WINDOW_MS, readJoinedSince } from "./newPeers";

const NOW = Date.parse("2024-05-09T16:00:00Z");
const SINCE = NOW - NEW_PEER_WINDOW_MS;
const HOUR = 3_600_000;

const event = (kind: PagedEvent["kind"], id: string, hoursAgo: number): PagedEvent => ({
  kind,
  id,
  name: id,
  at: NOW - hoursAgo * HOUR,
});

describe("the peers joined since a time", () => {
  it.each<[string, PagedEvent[], string[]]>([
    ["no events", [], []],
    ["a join within the window", [event("joined", "a", 1)], ["a"]],
    ["a join right at its start", [event("joined", "a", 24)], ["a"]],
    ["a join just before it", [{ ...event("joined", "a", 24), at: SINCE - 1 }], []],
    [
      "joined, removed and joined again within it",
      [event("joined", "a", 1), event("removed", "a", 2), event("joined", "a", 3)],
      ["a"],
    ],
    [
      "joined before it, removed and joined again within it",
      [event("joined", "a", 2), event("removed", "a", 10), event("joined", "a", 30)],
      ["a"],
    ],
    [
      "changes of state are no joins",
      [event("connected", "a", 1), event("disconnected", "b", 1), event("removed", "c", 1)],
      [],
    ],
    ["each peer once", [event("joined", "b", 1), event("joined", "a", 2), event("joined", "b", 3)], ["b", "a"]],
  ])("%s", (_, events, ids) => {
    expect([...joinedSince(events, SINCE)]).toEqual(ids);
  });
});

/** A history of `events`, newest first, answered as the native side pages it: strictly older than `before`. */
function history(events: PagedEvent[]) {
  const sorted = [...events].sort((a, b) => b.at - a.at);
  return vi.fn(async (_place: unknown, before: number | null, limit: number) => ({
    events: sorted.filter((each) => before === null || each.at < before).slice(0, limit),
    historySince: null,
  }));
}

const PLACE = { apiUrl: "https://mesh.example.com", account: "" };

describe("reading the peers joined since a time", () => {
  it("pages on until the events are older than the window", async () => {
    // Full pages of state changes within the window, then a join, then older events.
    const changes = Array.from({ length: NEW_PEER_PAGE * 2 }, (_, i) => ({
      ...event("connected", `c${i}`, 1),
      at: NOW - HOUR - i,
    }));
    const fetch = history([
      event("joined", "recent", 0.5),
      ...changes,
      event("joined", "late", 20),
      event("joined", "old", 30),
      ...Array.from({ length: NEW_PEER_PAGE * 3 }, (_, i) => ({
        ...event("connected", "x", 40),
        at: NOW - 40 * HOUR - i,
      })),
    ]);
    expect([...(await readJoinedSince(fetch, PLACE, SINCE))].sort()).toEqual(["late", "recent"]);
    expect(fetch).toHaveBeenCalledTimes(3);
    expect(fetch.mock.calls[0]).toEqual([PLACE, null, NEW_PEER_PAGE, ""]);
  });

  it("keeps the joins of a time that a page cuts", async () => {
    const at = NOW - HOUR;
    const newer = Array.from({ length: NEW_PEER_PAGE / 2 }, (_, i) => ({
      ...event("connected", `n${i}`, 0),
      at: NOW - i,
    }));
    const same = Array.from({ length: NEW_PEER_PAGE / 2 + 100 }, (_, i) => ({ ...event("connected", `s${i}`, 1), at }));
    const fetch = history([...newer, ...same, { ...event("joined", "cut", 1), at }]);
    expect([...(await readJoinedSince(fetch, PLACE, SINCE))]).toEqual(["cut"]);
  });

  it(`stops at ${NEW_PEER_MAX_PAGES} pages`, async () => {
    const fetch = history(
      Array.from({ length: NEW_PEER_PAGE * (NEW_PEER_MAX_PAGES + 2) }, (_, i) => ({
        ...event("joined", `p${i}`, 1),
        at: NOW - i,
      })),
    );
    expect((await readJoinedSince(fetch, PLACE, SINCE)).size).toBeLessThanOrEqual(NEW_PEER_PAGE * NEW_PEER_MAX_PAGES);
    expect(fetch).toHaveBeenCalledTimes(NEW_PEER_MAX_PAGES);
  });
});
