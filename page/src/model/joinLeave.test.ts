import { describe, expect, it } from "vitest";
import { peer } from "../testing/peers";
import { membershipChanges, membershipNotification } from "./joinLeave";
import type { WatchNotification } from "./watch";

const p = (id: string, name = id) => peer(id, { name });
const list = (...ids: string[]) => ids.map((id) => p(id));
// Each name is isolated: FSI … PDI.
const n = (name: string) => `\u2068${name}\u2069`;

describe("membershipChanges", () => {
  it.each<[string, ReturnType<typeof p>[], ReturnType<typeof p>[], string[], string[]]>([
    ["nothing changes", list("a", "b"), list("b", "a"), [], []],
    ["a join, in the new list's order", list("a"), list("c", "a", "b"), ["c", "b"], []],
    ["a removal, named as it was", [p("a", "old-vm"), p("b")], [p("b", "renamed")], [], ["old-vm"]],
    ["a renamed peer neither joins nor leaves", [p("a", "x")], [p("a", "y")], [], []],
    ["an id seen twice is one peer", list("a", "a"), list("a", "b", "b"), ["b"], []],
  ])("%s", (_, previous, next, joined, removed) => {
    expect(membershipChanges(previous, next)).toMatchObject({ joined, removed });
  });

  it("counts the peers before by id", () => {
    expect(membershipChanges(list("a", "a", "b"), []).before).toBe(2);
  });
});

describe("membershipNotification", () => {
  const names = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => `${prefix}${i + 1}`);

  it.each<[string, string[], string[], number, WatchNotification | null]>([
    ["nobody joined or left", [], [], 4, null],
    ["one join says it in the summary", ["ci-12"], [], 4, { summary: `${n("ci-12")} joined`, body: "" }],
    ["one removal", [], ["old-vm"], 4, { summary: `${n("old-vm")} removed`, body: "" }],
    [
      "several joins, a count and a line each",
      ["a", "b", "c"],
      [],
      4,
      { summary: "3 peers joined", body: `${n("a")} joined\n${n("b")} joined\n${n("c")} joined` },
    ],
    [
      "several removals",
      [],
      ["a", "b"],
      4,
      { summary: "2 peers removed", body: `${n("a")} removed\n${n("b")} removed` },
    ],
    [
      "joins and removals in one",
      ["a"],
      ["b"],
      4,
      { summary: "1 peer joined, 1 removed", body: `${n("a")} joined\n${n("b")} removed` },
    ],
    [
      "capped as the watched ones are",
      names("p", 12),
      [],
      4,
      {
        summary: "12 peers joined",
        body: [...names("p", 10).map((name) => `${n(name)} joined`), "and 2 more"].join("\n"),
      },
    ],
    [
      "half of the peers removed is still news of each",
      [],
      ["a", "b"],
      4,
      expect.objectContaining({ summary: "2 peers removed" }),
    ],
    ["more than half removed, one line", ["new"], ["a", "b", "c"], 4, { summary: "3 peers left the list", body: "" }],
    ["the only peer removed", [], ["a"], 1, { summary: "1 peer left the list", body: "" }],
    [
      "a name from the server stays on one line",
      ["ci\n12\u202e"],
      [],
      4,
      { summary: `${n("ci 12")} joined`, body: "" },
    ],
  ])("%s", (_, joined, removed, before, expected) => {
    expect(membershipNotification({ joined, removed, before })).toEqual(expected);
  });
});
