import { describe, expect, it } from "vitest";
import { peer } from "../testing/peers";
import { watchedChanges, watchNotification, type WatchChange, type WatchNotification } from "./watch";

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
