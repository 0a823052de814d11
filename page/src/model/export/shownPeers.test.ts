import { describe, expect, it } from "vitest";
import { peer, section } from "../../testing/peers";
import { scopedId } from "../allAccounts";
import { exportNotice, fileNamePart, suggestedFileName } from "./exportNames";
import { shownPeers } from "./shownPeers";

describe("shownPeers", () => {
  it("takes each peer once, in the order first shown, folded sections too", () => {
    const a = peer("a");
    const b = peer("b");
    const c = peer("c");
    const sections = [
      section("favorites", "Favorites", [c], "favorites"),
      section("g1", "One", [a, c]),
      section("g2", "Two", [b, a]),
    ];
    expect(shownPeers(sections).map((entry) => entry.peer.id)).toEqual(["c", "a", "b"]);
  });

  it("gives each peer of the view of all accounts its own id and its account", () => {
    const sections = [
      section("account:1", "Home", [], "account"),
      section(scopedId("1", "g"), "G", [peer(scopedId("1", "p1"))]),
      section(scopedId("2", "g"), "G", [peer(scopedId("2", "p1"))]),
    ];
    const names = new Map([["1", "Home"]]);
    expect(shownPeers(sections, names).map(({ peer, shownId, account }) => [peer.id, shownId, account])).toEqual([
      ["p1", "1/p1", { id: "1", name: "Home" }],
      ["p1", "2/p1", { id: "2", name: "2" }],
    ]);
  });
});

describe("suggestedFileName", () => {
  const date = new Date(2027, 0, 4, 23, 59);
  it.each([
    ["csv", "Home", "Home-2027-01-04.csv"],
    ["json", "Home", "Home-2027-01-04.json"],
    ["hosts", "Home", "Home-2027-01-04.hosts"],
    ["ssh_config", "Home", "~/.ssh/velmora-Home.conf"],
    ["ssh_config", "config", "~/.ssh/velmora-config.conf"],
  ] as const)("%s for %s", (form, name, expected) => {
    expect(suggestedFileName(form, name, date)).toBe(expected);
  });
});

describe("fileNamePart", () => {
  it.each([
    ["a plain name", "Home", "Home"],
    ["spaces and slashes", "my net/../prod", "my-net-prod"],
    ["a leading dot or dash", "..-hidden", "hidden"],
    ["letters of other scripts", "Büro München", "Büro-München"],
    ["a right-to-left override", "\u202Eexe.txt", "exe.txt"],
    ["a line break", "a\nb", "a-b"],
    ["nothing usable", "/// ", "peers"],
    ["10,000 characters cut", "a".repeat(10_000), "a".repeat(64)],
  ])("%s", (_, name, expected) => {
    expect(fileNamePart(name)).toBe(expected);
  });
});

describe("exportNotice", () => {
  it.each([
    [{ written: 1234, leftOut: {} }, "file", "Exported 1,234 peers"],
    [{ written: 1, leftOut: {} }, "file", "Exported 1 peer"],
    [{ written: 2, leftOut: {} }, "clipboard", "Exported 2 peers to the clipboard"],
    [
      { written: 10, leftOut: { "not-one-word": 3 } },
      "file",
      "Exported 10 peers; 3 left out: their names or hosts are not one plain word",
    ],
    [
      { written: 0, leftOut: { "not-one-word": 1, "no-address": 2 } },
      "file",
      "Exported 0 peers; 1 left out: its name or host is not one plain word; 2 left out: they have no address for this form",
    ],
  ] as const)("%j to the %s", (result, where, expected) => {
    expect(exportNotice(result, where)).toBe(expected);
  });
});
