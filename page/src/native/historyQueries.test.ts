import { describe, expect, it, vi } from "vitest";
import { createHistoryQueries, eventPageOf, peerHistoryOf } from "./historyQueries";

describe("peerHistoryOf", () => {
  it("reads a full answer", () => {
    const answer = {
      state: "offline",
      since: 1000,
      sinceBefore: false,
      stretches: [
        { from: 0, to: 500, state: "connected" },
        { from: 500, to: 1000, state: "offline" },
      ],
      connectedShare: 0.5,
      disconnects: 1,
      historySince: null,
    };
    expect(peerHistoryOf(answer)).toEqual(answer);
  });

  it.each([
    ["an unknown state is none", { state: "up" }, { state: null }],
    [
      "a stretch that does not read is left out",
      {
        stretches: [
          { from: 0, to: 1, state: "down" },
          { from: 5, to: 1, state: "offline" },
          { from: 0, to: 1, state: "offline" },
        ],
      },
      { stretches: [{ from: 0, to: 1, state: "offline" }] },
    ],
    ["a share out of range is held in it", { connectedShare: 3 }, { connectedShare: 1 }],
    ["a count that is no whole number is 0", { disconnects: 2.5 }, { disconnects: 0 }],
    [
      "a time that is no number is none",
      { since: "10:42", historySince: Infinity },
      { since: null, historySince: null },
    ],
    ["sinceBefore only when true", { sinceBefore: "yes" }, { sinceBefore: false }],
  ])("%s", (_, answer, part) => {
    expect(peerHistoryOf(answer)).toMatchObject(part);
  });

  it("is null for an answer that is no object", () => {
    expect(peerHistoryOf(null)).toBeNull();
    expect(peerHistoryOf([])).toBeNull();
  });
});

describe("eventPageOf", () => {
  it("keeps the events that read, in their order", () => {
    const good = { kind: "joined", id: "p1", name: "ci-12", at: 5 };
    expect(
      eventPageOf({
        events: [good, { kind: "left", id: "p2", name: "x", at: 4 }, { ...good, id: "" }],
        historySince: 3,
      }),
    ).toEqual({ events: [good], historySince: 3 });
    expect(eventPageOf("no")).toEqual({ events: [], historySince: null });
  });
});

describe("createHistoryQueries", () => {
  it("sends the arguments as text, the limit held to what the native side answers", async () => {
    const invoke = vi.fn().mockResolvedValue({ events: [], historySince: null });
    const queries = createHistoryQueries(invoke);
    const place = { apiUrl: "https://a", account: "2" };
    await queries.events(place, null, 5000, "db");
    await queries.events(place, 1234, 50, "");
    await queries.peer(place, "p-1", 10, 20);
    expect(invoke.mock.calls).toEqual([
      ["history_events", { ...place, before: "", limit: "1000", name: "db" }],
      ["history_events", { ...place, before: "1234", limit: "50", name: "" }],
      ["peer_history", { ...place, peer: "p-1", from: "10", to: "20" }],
    ]);
  });

  it("answers null for a peer's history whose call failed", async () => {
    const queries = createHistoryQueries(vi.fn().mockRejectedValue(new Error("no such command")));
    await expect(queries.peer({ apiUrl: "https://a", account: "" }, "p", 0, 1)).resolves.toBeNull();
  });
});
