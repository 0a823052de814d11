import { describe, expect, it } from "vitest";
import { peer } from "../testing/peers";
import { createManualClock } from "./clock";
import {
  heldWatchChanges,
  NO_HELD_DISCONNECTS,
  type NotifyAfter,
  type WatchedChange,
  watchedChanges,
  watchNotification,
  type WatchChange,
  type WatchNotification,
} from "./watch";

const up = (id: string, name = id) => peer(id, { name, connected: true });
const down = (id: string, name = id) => peer(id, { name, connected: false });

describe("watchedChanges", () => {
  const cases: [string, ReturnType<typeof peer>[], ReturnType<typeof peer>[], string[], string[]][] = [
    ["a watched peer disconnects", [up("a")], [down("a")], ["a"], ["a disconnected"]],
    ["a watched peer connects", [down("a")], [up("a")], ["a"], ["a connected"]],
    ["a watched peer is gone", [up("a"), up("b")], [up("b")], ["a"], ["a gone"]],
    ["an unwatched peer changes", [up("a")], [down("a")], ["b"], []],
    ["nothing changes", [up("a"), down("b")], [up("a"), down("b")], ["a", "b"], []],
    ["a watched peer appears", [], [up("a")], ["a"], []],
    ["a renamed peer is named as it is now", [up("a", "old")], [down("a", "new")], ["a"], ["new disconnected"]],
    ["a gone peer is named as it was", [up("a", "web-1")], [], ["a"], ["web-1 gone"]],
    [
      "the previous answer's order",
      [up("b"), up("a")],
      [down("a"), down("b")],
      ["a", "b"],
      ["b disconnected", "a disconnected"],
    ],
    // Duplicate ids: the first record of each answer counts, as in the list.
    ["the first of duplicate ids", [up("a"), down("a")], [up("a"), up("a")], ["a"], []],
    ["a watched id nobody has", [up("a")], [up("a")], ["ghost"], []],
  ];
  it.each(cases)("%s", (_, previous, next, watched, expected) => {
    const changes = watchedChanges(previous, next, new Set(watched));
    expect(changes.map((c) => `${c.name} ${c.kind}`)).toEqual(expected);
  });
});

describe("watchNotification", () => {
  // Each name is isolated: FSI … PDI.
  const n = (name: string) => `\u2068${name}\u2069`;
  const changes = (count: number) =>
    Array.from({ length: count }, (_, i) => ({ name: `p${i + 1}`, kind: "connected" as const }));
  const lines = (from: number, to: number) =>
    Array.from({ length: to - from + 1 }, (_, i) => `${n(`p${from + i}`)} connected`);

  it.each<[string, WatchChange[], WatchNotification | null]>([
    ["no changes", [], null],
    [
      "one change says it in the summary",
      [{ name: "web-1", kind: "disconnected" }],
      { summary: `${n("web-1")} disconnected`, body: "" },
    ],
    [
      "several changes, a count and one line each",
      [
        { name: "web-1", kind: "disconnected" },
        { name: "db", kind: "connected" },
        { name: "kiosk", kind: "gone" },
      ],
      {
        summary: "3 watched peers changed",
        body: `${n("web-1")} disconnected\n${n("db")} connected\n${n("kiosk")} is gone from the account`,
      },
    ],
    ["ten changes, ten lines", changes(10), { summary: "10 watched peers changed", body: lines(1, 10).join("\n") }],
    [
      "eleven changes, ten lines and the one more",
      changes(11),
      { summary: "11 watched peers changed", body: [...lines(1, 10), "and 1 more"].join("\n") },
    ],
    [
      "thirty changes, ten lines and the rest counted",
      changes(30),
      { summary: "30 watched peers changed", body: [...lines(1, 10), "and 20 more"].join("\n") },
    ],
    [
      "a name with a line break stays on its line",
      [{ name: "web\n1\u2028x", kind: "gone" }],
      { summary: `${n("web 1 x")} is gone from the account`, body: "" },
    ],
    [
      "a long name is cut in the body too",
      [
        { name: "z".repeat(10_000), kind: "connected" },
        { name: "db", kind: "connected" },
      ],
      { summary: "2 watched peers changed", body: `${n("z".repeat(79) + "…")} connected\n${n("db")} connected` },
    ],
  ])("%s", (_, given, expected) => {
    expect(watchNotification(given)).toEqual(expected);
  });
});

describe("heldWatchChanges", () => {
  // One answer: how long after the one before it arrives, and what it changed ("-a" a down, "+a" up, "xa" gone).
  type Answer = [afterMs: number, changes: string[]];
  const kinds = { "-": "disconnected", "+": "connected", x: "gone" } as const;
  const change = (text: string): WatchedChange => ({
    id: text.slice(1),
    name: text.slice(1),
    kind: kinds[text[0] as keyof typeof kinds],
  });
  const min = 60_000;

  it.each<[string, NotifyAfter, Answer[], string[][]]>([
    [
      "at once, every change as it comes",
      0,
      [
        [0, ["-a"]],
        [30_000, ["+a"]],
      ],
      [["a disconnected"], ["a connected"]],
    ],
    ["at once, a reconnect never seen going down", 0, [[0, ["+a"]]], [["a connected"]]],
    [
      "a disconnect told by the first answer once it has lasted the delay",
      2,
      [
        [0, ["-a"]],
        [60_000, []],
        [59_999, []],
        [1, []],
        [30_000, []],
      ],
      [[], [], [], ["a disconnected"], []],
    ],
    [
      "a flap inside the delay is no news",
      2,
      [
        [0, ["-a"]],
        [90_000, ["+a"]],
        [5 * min, []],
      ],
      [[], [], []],
    ],
    [
      "a reconnect after a told disconnect",
      2,
      [
        [0, ["-a"]],
        [2 * min, []],
        [30_000, ["+a"]],
      ],
      [[], ["a disconnected"], ["a connected"]],
    ],
    ["a reconnect whose disconnect was not seen is no news", 5, [[0, ["+a"]]], [[]]],
    [
      "a machine waking tells each held disconnect once",
      5,
      [
        [0, ["-a", "-b"]],
        [8 * 3600_000, []],
        [30_000, []],
      ],
      [[], ["a disconnected", "b disconnected"], []],
    ],
    [
      "waking to the peer back tells nothing",
      15,
      [
        [0, ["-a"]],
        [8 * 3600_000, ["+a"]],
      ],
      [[], []],
    ],
    [
      "a peer gone is told at once and no longer held",
      2,
      [
        [0, ["-a"]],
        [30_000, ["xa"]],
        [5 * min, []],
      ],
      [[], ["a gone"], []],
    ],
    [
      "each disconnect counts from its own answer",
      2,
      [
        [0, ["-a"]],
        [60_000, ["-b"]],
        [60_000, []],
        [60_000, []],
      ],
      [[], [], ["a disconnected"], ["b disconnected"]],
    ],
    [
      "a second flap starts the delay anew",
      2,
      [
        [0, ["-a"]],
        [60_000, ["+a"]],
        [30_000, ["-a"]],
        [60_000, []],
        [60_000, []],
      ],
      [[], [], [], [], ["a disconnected"]],
    ],
  ])("%s", (_, delay, answers, expected) => {
    const clock = createManualClock(Date.UTC(2026, 0, 5, 9));
    const watched = new Set(["a", "b"]);
    let held = NO_HELD_DISCONNECTS;
    const told = answers.map(([afterMs, changes]) => {
      clock.advance(afterMs);
      const step = heldWatchChanges(held, changes.map(change), clock.now(), delay, watched);
      held = step.held;
      return step.tell.map((c) => `${c.name} ${c.kind}`);
    });
    expect(told).toEqual(expected);
  });

  it("lets go of a peer no longer watched", () => {
    const first = heldWatchChanges(NO_HELD_DISCONNECTS, [change("-a")], 0, 2, new Set(["a"]));
    expect(heldWatchChanges(first.held, [], 10 * min, 2, new Set()).tell).toEqual([]);
  });

  it("waits on when the clock is set back", () => {
    const first = heldWatchChanges(NO_HELD_DISCONNECTS, [change("-a")], 10 * min, 2, new Set(["a"]));
    expect(heldWatchChanges(first.held, [], 5 * min, 2, new Set(["a"])).tell).toEqual([]);
  });
});
