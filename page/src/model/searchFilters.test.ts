import { describe, expect, it } from "vitest";
import { type FilterContext, meetsFilters, newestVersionOf, parseSearch, termSpans } from "./searchFilters";
import { group, peer } from "../testing/peers";

describe("parseSearch", () => {
  it.each([
    // No filter term: the text itself, spaces and all.
    ["", "", []],
    [" ", " ", []],
    ["web  1 ", "web  1 ", []],
    ["-prod", "-prod", []],
    ['"my host"', '"my host"', []],
    ["http://x", "http://x", []],
    // Every key.
    ["is:connected", "", [{ filter: { key: "is", value: "connected" }, negated: false }]],
    [
      "is:offline is:favorite",
      "",
      [
        { filter: { key: "is", value: "offline" }, negated: false },
        { filter: { key: "is", value: "favorite" }, negated: false },
      ],
    ],
    ["is:watched", "", [{ filter: { key: "is", value: "watched" }, negated: false }]],
    ["is:outdated", "", [{ filter: { key: "is", value: "outdated" }, negated: false }]],
    ["is:new", "", [{ filter: { key: "is", value: "new" }, negated: false }]],
    ["group:ops", "", [{ filter: { key: "group", value: "ops" }, negated: false }]],
    ["os:Linux", "", [{ filter: { key: "os", value: "linux" }, negated: false }]],
    ["country:DE", "", [{ filter: { key: "country", value: "de" }, negated: false }]],
    ["city:Berl", "", [{ filter: { key: "city", value: "berl" }, negated: false }]],
    ["note:admin", "", [{ filter: { key: "note", value: "admin" }, negated: false }]],
    ["version:<0.30", "", [{ filter: { key: "version", operator: "<", version: [0, 30] }, negated: false }]],
    ["version:>=0.28.1", "", [{ filter: { key: "version", operator: ">=", version: [0, 28, 1] }, negated: false }]],
    ["version:=v0.30.2", "", [{ filter: { key: "version", operator: "=", version: [0, 30, 2] }, negated: false }]],
    ["version:>1", "", [{ filter: { key: "version", operator: ">", version: [1] }, negated: false }]],
    ["version:<=2.0", "", [{ filter: { key: "version", operator: "<=", version: [2, 0] }, negated: false }]],
    ["version:0.30", "", [{ filter: { key: "version", operator: "=", version: [0, 30] }, negated: false }]],
    ["seen:<2h", "", [{ filter: { key: "seen", operator: "<", withinMs: 7_200_000 }, negated: false }]],
    ["seen:>7d", "", [{ filter: { key: "seen", operator: ">", withinMs: 604_800_000 }, negated: false }]],
    ["seen:<30m", "", [{ filter: { key: "seen", operator: "<", withinMs: 1_800_000 }, negated: false }]],
    // Keys in any case.
    [
      "OS:linux IS:Offline",
      "",
      [
        { filter: { key: "os", value: "linux" }, negated: false },
        { filter: { key: "is", value: "offline" }, negated: false },
      ],
    ],
    // Negation, and plain words around filters joined by one space.
    ["-is:connected", "", [{ filter: { key: "is", value: "connected" }, negated: true }]],
    ["  web  -os:win   db ", "web db", [{ filter: { key: "os", value: "win" }, negated: true }]],
    ["-prod os:linux", "-prod", [{ filter: { key: "os", value: "linux" }, negated: false }]],
    // Quotes hold spaces in a value, and anywhere in it; an unclosed one runs to the end.
    ['group:"CI Runners" web', "web", [{ filter: { key: "group", value: "ci runners" }, negated: false }]],
    ['group:CI" "Run', "", [{ filter: { key: "group", value: "ci run" }, negated: false }]],
    ['-group:"CI Ru', "", [{ filter: { key: "group", value: "ci ru" }, negated: true }]],
    // A filter starts a term: inside a word it is plain text.
    ["web-os:linux is:offline", "web-os:linux", [{ filter: { key: "is", value: "offline" }, negated: false }]],
    ["--os:linux is:offline", "--os:linux", [{ filter: { key: "is", value: "offline" }, negated: false }]],
    // Unknown keys and unreadable values stay, as typed.
    ["tag:x is:offline", "tag:x", [{ filter: { key: "is", value: "offline" }, negated: false }]],
    ["version:<abc", "version:<abc", []],
    ["version:<0.30.0-rc1", "version:<0.30.0-rc1", []],
    ["version:<", "version:<", []],
    ["seen:<2x", "seen:<2x", []],
    ["seen:2h", "seen:2h", []],
    ["seen:<=2h", "seen:<=2h", []],
    ["is:sleepy", "is:sleepy", []],
    ["os:", "os:", []],
    ['group:""', 'group:""', []],
    ['version:"<1 x" is:new', 'version:"<1 x"', [{ filter: { key: "is", value: "new" }, negated: false }]],
    // Unicode lower-casing, as the plain search does it.
    ["city:ÖREBRO", "", [{ filter: { key: "city", value: "örebro" }, negated: false }]],
    ["group:ΣΟΦΊΑ", "", [{ filter: { key: "group", value: "ΣΟΦΊΑ".toLowerCase() }, negated: false }]],
  ])("%j: plain %j", (text, plain, filters) => {
    expect(parseSearch(text)).toEqual({ plain, filters });
  });
});

describe("termSpans", () => {
  it("gives each term's place and, for a keyed one, its value's", () => {
    expect(termSpans('ab -group:"x y" os:')).toEqual([
      { start: 0, end: 2 },
      { start: 3, end: 15, key: "group", negated: true, valueStart: 10, value: "x y" },
      { start: 16, end: 19, key: "os", negated: false, valueStart: 19, value: "" },
    ]);
  });
});

const NOW = Date.UTC(2026, 5, 1, 12, 0, 0);
const PEERS = [
  peer("a", {
    connected: true,
    os: "Linux 6.1",
    version: "0.30.2",
    groups: [group("g1", "CI Runners")],
    country_code: "DE",
    city_name: "Berlin",
    last_seen: "2026-06-01T11:00:00Z",
  }),
  peer("b", { os: "Windows 11", version: "v0.28.1", last_seen: "2026-05-20T12:00:00+02:00" }),
  peer("c", { os: "linux", version: "0.30.0-rc1", last_seen: "2026-06-01T11:00:00" }),
  peer("d", { version: "0.29", last_seen: "2027-01-01T00:00:00Z", country_code: "us", city_name: "Austin" }),
];
const CONTEXT: FilterContext = {
  favoriteIds: new Set(["b"]),
  watchedIds: new Set(["c", "d"]),
  newestVersion: newestVersionOf(PEERS),
  noteOf: (id) => (id === "d" ? "SSH user Admin" : undefined),
  isNew: () => false,
  now: NOW,
};

describe("meetsFilters", () => {
  it.each([
    ["is:connected", "a"],
    ["is:offline", "bcd"],
    ["-is:offline", "a"],
    ["is:favorite", "b"],
    ["is:watched", "cd"],
    ["is:watched -is:favorite", "cd"],
    ["is:new", ""],
    ["-is:new", "abcd"],
    // Newest readable is 0.30.2; a suffixed or missing version is not outdated.
    ["is:outdated", "bd"],
    ["group:runners", "a"],
    ['group:"ci r"', "a"],
    ["-group:ci", "bcd"],
    ["os:linux", "ac"],
    ["os:LINUX -is:connected", "c"],
    ["country:d", "a"],
    ["country:US", "d"],
    ["city:aus", "d"],
    ["note:admin", "d"],
    ["-note:admin", "abc"],
    ["version:<0.30", "bd"],
    ["version:>=0.28.1", "abd"],
    ["version:=0.30.2", "a"],
    ["version:>0.29.0", "a"],
    ["version:<=0.29", "bd"],
    ["version:=0.28.1.0", "b"],
    // c has no offset and d is in the future: neither reads as a time.
    ["seen:<2h", "a"],
    ["seen:>7d", "b"],
    ["seen:>30m", "ab"],
    ["-seen:<2h", "bcd"],
  ])("%s keeps %j", (text, ids) => {
    const { filters } = parseSearch(text);
    expect(filters.length).toBeGreaterThan(0);
    expect(
      PEERS.filter((p) => meetsFilters(p, filters, CONTEXT))
        .map((p) => p.id)
        .join(""),
    ).toBe(ids);
  });
});
