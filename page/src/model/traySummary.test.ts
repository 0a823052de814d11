import { describe, expect, it } from "vitest";
import { peer } from "../testing/peers";
import { sameTraySummary, traySummary, type TraySummary } from "./traySummary";

const web = peer("p1", { name: "web_1", ip: "100.64.0.11", connected: true });
const db = peer("p2", { name: "db", ip: null, connected: false });
const cache = peer("p3", { name: "cache", ip: "100.64.0.13", connected: true });

describe("traySummary", () => {
  it("counts all peers and lists the starred ones of the account in star order", () => {
    expect(traySummary([web, db, cache], ["p3", "gone", "p2", "p3", "p1"])).toEqual({
      connected: 2,
      total: 3,
      favorites: [
        { name: "cache", ip: "100.64.0.13", connected: true },
        { name: "db", ip: "", connected: false },
        { name: "web_1", ip: "100.64.0.11", connected: true },
      ],
      asOf: "",
    });
  });

  it.each<[string, Parameters<typeof traySummary>[2], Partial<TraySummary>]>([
    ["the account's own counts", {}, { connected: 2, total: 3, asOf: "" }],
    ["all accounts' counts", { counts: { connected: 27, total: 40 } }, { connected: 27, total: 40 }],
    ["no counts given: the account's", { counts: null }, { connected: 2, total: 3 }],
    ["counts that are old", { asOf: "8:56\u202fPM" }, { connected: 2, total: 3, asOf: "8:56\u202fPM" }],
  ])("counts %s, the favourites of the account in star order whatever it counts", (_, options, shown) => {
    const summary = traySummary([web, db, cache], ["p2", "p1"], options);
    expect(summary).toMatchObject(shown);
    expect(summary.favorites.map((f) => f.name)).toEqual(["db", "web_1"]);
  });

  it("keeps the first ten favourites", () => {
    const peers = Array.from({ length: 12 }, (_, i) => peer(`p${i}`));
    const ids = peers.map((p) => p.id).reverse();
    expect(traySummary(peers, ids).favorites.map((f) => f.name)).toEqual(ids.slice(0, 10));
  });

  it.each([
    ["a line break", "a\nb", "a b"],
    ["a tab and DEL", "a\tb\u007f", "a b "],
    ["next line and the C1 controls' edges", "a\u0085b\u0080\u009f", "a b  "],
    ["the line and paragraph separators", "a\u2028b\u2029c", "a b c"],
    ["a right-to-left override at the end", "web-1\u202e", "web-1"],
    ["embeddings, overrides and isolates", "\u202ab\u202c\u202d\u2066i\u2067\u2068\u2069", "bi"],
    [
      "no-break space and marks stay",
      "a\u00a0b\u200e\u200f\u202f\u2065\u206a",
      "a\u00a0b\u200e\u200f\u202f\u2065\u206a",
    ],
    ["a right-to-left name stays", "\u05e9\u05e8\u05ea", "\u05e9\u05e8\u05ea"],
    ["80 characters", "x".repeat(80), "x".repeat(80)],
    ["81 characters", "x".repeat(81), "x".repeat(79) + "…"],
    ["astral characters counted as one", "😀".repeat(81), "😀".repeat(79) + "…"],
  ])("makes a name fit one menu line: %s", (_, name, shown) => {
    expect(traySummary([peer("p", { name })], ["p"]).favorites[0].name).toBe(shown);
  });

  it("cleans the address as it cleans the name", () => {
    expect(traySummary([peer("p", { ip: "100.64.0.11\u202e\u2028" })], ["p"]).favorites[0].ip).toBe("100.64.0.11 ");
  });
});

describe("sameTraySummary", () => {
  const base: TraySummary = {
    connected: 1,
    total: 2,
    favorites: [
      { name: "web_1", ip: "100.64.0.11", connected: true },
      { name: "db", ip: "", connected: false },
    ],
    asOf: "",
  };
  const [first, second] = base.favorites;

  it.each<[string, TraySummary | null, TraySummary | null, boolean]>([
    ["both plain", null, null, true],
    ["plain and a summary", null, base, false],
    ["a summary and plain", base, null, false],
    ["an equal summary in new objects", base, { ...base, favorites: base.favorites.map((f) => ({ ...f })) }, true],
    ["another connected count", base, { ...base, connected: 2 }, false],
    ["another total", base, { ...base, total: 3 }, false],
    ["counts that became old", base, { ...base, asOf: "10:42" }, false],
    ["old as of another time", { ...base, asOf: "10:42" }, { ...base, asOf: "10:43" }, false],
    ["one favourite fewer", base, { ...base, favorites: [first] }, false],
    ["the favourites in another order", base, { ...base, favorites: [second, first] }, false],
    ["a favourite renamed", base, { ...base, favorites: [{ ...first, name: "web_2" }, second] }, false],
    [
      "a favourite with another address",
      base,
      { ...base, favorites: [first, { ...second, ip: "100.64.0.12" }] },
      false,
    ],
    ["a favourite connected", base, { ...base, favorites: [first, { ...second, connected: true }] }, false],
  ])("%s", (_, a, b, same) => {
    expect(sameTraySummary(a, b)).toBe(same);
  });
});
