import { describe, expect, it } from "vitest";
import { peer, section } from "../testing/peers";
import {
  accountBlockId,
  accountOfBlock,
  createAllAccountsSections,
  createScopedIdUnion,
  createScopedSections,
  scopedId,
  unscopedId,
} from "./allAccounts";

describe("scoped ids", () => {
  it.each([
    ["a plain id", "p-web"],
    ["an id with the separator in it", "group/with/slashes"],
    ["an id that looks like a block's", "account:2"],
    ["an empty id", ""],
  ])("give back %s and its account", (_, id) => {
    expect(unscopedId(scopedId("12", id))).toEqual({ accountId: "12", id });
  });

  it("never take a block id for a section's, nor the other way round", () => {
    expect(accountOfBlock(accountBlockId("3"))).toBe("3");
    expect(accountOfBlock(scopedId("3", "account:4"))).toBeNull();
    expect(unscopedId("no-account")).toBeNull();
  });
});

describe("createScopedSections", () => {
  it("hands out the same copies for the same sections and records", () => {
    const scoped = createScopedSections("2");
    const web = peer("p-web");
    const first = [section("g", "G", [web])];
    const out = scoped(first);
    expect(out[0].id).toBe("2/g");
    expect(out[0].peers[0].id).toBe("2/p-web");
    expect(web.id).toBe("p-web");
    // A refresh that rebuilt the list around an unchanged record and section.
    const again = scoped([first[0], section("h", "H", [web])]);
    expect(again[0]).toBe(out[0]);
    expect(again[1].peers[0]).toBe(out[0].peers[0]);
  });
});

describe("createAllAccountsSections", () => {
  const block = { connected: 1, total: 2, line: "1/2 connected", failing: false };

  it("puts each heading before its sections, leaves a folded account's out, and keeps an unchanged list", () => {
    const assemble = createAllAccountsSections();
    const home = [section("1/g", "G", [])];
    const work = [section("2/g", "G", [])];
    const parts = (folded: boolean) => [
      { accountId: "1", name: "Home", block, collapsed: false, sections: home },
      { accountId: "2", name: "Work", block: { ...block }, collapsed: folded, sections: work },
    ];
    const open = assemble(parts(false));
    expect(open.map((s) => `${s.kind}:${s.id}`)).toEqual([
      "account:account:1",
      "group:1/g",
      "account:account:2",
      "group:2/g",
    ]);
    expect(assemble(parts(false))).toBe(open);
    expect(assemble(parts(true)).map((s) => s.id)).toEqual(["account:1", "1/g", "account:2"]);
    // A heading whose line changed is a new heading.
    const changed = assemble([{ ...parts(false)[0], block: { ...block, line: "2/2 connected" } }]);
    expect(changed[0]).not.toBe(open[0]);
  });
});

describe("createScopedIdUnion", () => {
  it("keeps its list while every account's list is the same one", () => {
    const union = createScopedIdUnion();
    const home = ["p-1"];
    const first = union([
      { accountId: "1", ids: home },
      { accountId: "2", ids: ["p-1"] },
    ]);
    expect(first).toEqual(["1/p-1", "2/p-1"]);
    const lists = [{ accountId: "1", ids: home }];
    expect(union(lists)).toEqual(["1/p-1"]);
    expect(union([...lists])).toBe(union(lists));
    expect(union([{ accountId: "3", ids: home }])).toEqual(["3/p-1"]);
  });
});
