import { describe, expect, it } from "vitest";
import { peer } from "../testing/peers";
import { watchedChanges, watchNotification } from "./watch";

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
  it("is none without changes, the change itself for one, a count and one line each for several", () => {
    expect(watchNotification([])).toBeNull();
    expect(watchNotification([{ name: "web-1", kind: "disconnected" }])).toEqual({
      summary: "web-1 disconnected",
      body: "",
    });
    expect(
      watchNotification([
        { name: "web-1", kind: "disconnected" },
        { name: "db", kind: "connected" },
        { name: "kiosk", kind: "gone" },
      ]),
    ).toEqual({
      summary: "3 watched peers changed",
      body: "web-1 disconnected\ndb connected\nkiosk is gone from the account",
    });
  });
});
