import { describe, expect, it } from "vitest";
import { group, peer } from "../testing/peers";
import { createStableSectionsMemo, reuseUnchangedPeers } from "./stableLists";

describe("reuseUnchangedPeers", () => {
  const ops = group("g1", "Ops");

  it("keeps each earlier record that the fetched one equals, and takes the changed ones", () => {
    const last = [peer("a", { groups: [ops] }), peer("b", { connected: false }), peer("c")];
    const fetched = [peer("c"), peer("a", { groups: [group("g1", "Ops")] }), peer("b", { connected: true }), peer("d")];
    const result = reuseUnchangedPeers(last, fetched);
    expect(result.map((p) => p.id)).toEqual(["c", "a", "b", "d"]);
    expect(result[0]).toBe(last[2]);
    expect(result[1]).toBe(last[0]);
    expect(result[2]).toBe(fetched[2]);
    expect(result[3]).toBe(fetched[3]);
  });

  it("hands back the earlier list itself when nothing changed, and a new one when only the order did", () => {
    const last = [peer("a", { groups: [ops] }), peer("b")];
    expect(reuseUnchangedPeers(last, [peer("a", { groups: [group("g1", "Ops")] }), peer("b")])).toBe(last);
    const reordered = reuseUnchangedPeers(last, [peer("b"), peer("a", { groups: [ops] })]);
    expect(reordered).not.toBe(last);
    expect(reordered).toEqual([last[1], last[0]]);
    expect(reuseUnchangedPeers(last, [peer("a", { groups: [ops] })])).toEqual([last[0]]);
  });

  it("hands out each earlier record once when an id repeats", () => {
    const last = [peer("a"), peer("a")];
    const fetched = [peer("a"), peer("a"), peer("a")];
    const result = reuseUnchangedPeers(last, fetched);
    expect(result[0]).toBe(last[0]);
    expect(result[1]).toBe(last[1]);
    expect(result[2]).toBe(fetched[2]);
  });

  it.each([
    ["a field that became null", peer("a", { os: "Linux" }), peer("a")],
    ["a group renamed", peer("a", { groups: [ops] }), peer("a", { groups: [group("g1", "Dev")] })],
    ["a group more", peer("a", { groups: [ops] }), peer("a", { groups: [ops, group("g2")] })],
    ["an extra member", peer("a"), { ...peer("a"), extra: 1 }],
  ])("does not take an earlier record over after %s", (_, before, after) => {
    expect(reuseUnchangedPeers([before], [after])[0]).toBe(after);
  });
});

describe("createStableSectionsMemo", () => {
  const ops = group("g1", "Ops");
  const dev = group("g2", "Dev");
  const peers = [peer("a", { groups: [ops] }), peer("b", { groups: [dev] }), peer("c", { groups: [dev] })];

  it("returns the very same list when an equal list of records comes again", () => {
    const sectionsFor = createStableSectionsMemo();
    const first = sectionsFor(peers, [], "");
    expect(sectionsFor([...peers], [], "")).toBe(first);
  });

  it("keeps the unchanged sections of a changed list", () => {
    const sectionsFor = createStableSectionsMemo();
    const first = sectionsFor(peers, [], "");
    const changed = [peers[0], peer("b", { groups: [dev], connected: true }), peers[2]];
    const next = sectionsFor(changed, [], "");
    expect(next).not.toBe(first);
    const byTitle = (sections: typeof first, title: string) => sections.find((s) => s.title === title);
    expect(byTitle(next, "Ops")).toBe(byTitle(first, "Ops"));
    expect(byTitle(next, "Dev")).not.toBe(byTitle(first, "Dev"));
    expect(byTitle(next, "Dev")!.peers[0].connected).toBe(true);
  });

  it("keeps the list while the search matches the same peers, and follows another search", () => {
    const sectionsFor = createStableSectionsMemo();
    const first = sectionsFor(peers, [], "b");
    expect(sectionsFor(peers, [], "B")).toBe(first);
    expect(sectionsFor(peers, [], "a").map((s) => s.title)).toEqual(["Ops"]);
  });
});
