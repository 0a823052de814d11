import { describe, expect, it } from "vitest";
import { group, peer } from "../testing/peers";
import { createStableSectionsMemo } from "./stableLists";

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
