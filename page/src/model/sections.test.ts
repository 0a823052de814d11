import { describe, expect, it } from "vitest";
import { group, peer } from "../testing/peers";
import { withinTestTimeout } from "../testing/scale";
import { buildSections, comparePeers, createSectionsMemo, matchesSearch } from "./sections";
import { runAtOnce } from "./steps";
import type { Peer, Section } from "./types";

/** A section as "id title kind: peers" for compact expectations; a peer whose name is not its id shows both. */
function outline(sections: Section[]): string[] {
  const label = (p: Peer) => (p.name === p.id ? p.id : `${p.id}(${p.name})`);
  return sections.map((s) => `${s.id} ${s.title} ${s.kind}: ${s.peers.map(label).join(" ")}`);
}

const ops = group("g-ops", "Ops");
const dev = group("g-dev", "Dev");

interface BuildCase {
  name: string;
  peers: Peer[];
  favoriteIds?: string[];
  search?: string;
  expected: string[];
}

const buildCases: BuildCase[] = [
  { name: "no peers, no favourites", peers: [], expected: [] },
  {
    name: "no peers but favourites: one empty Favorites section",
    peers: [],
    favoriteIds: ["gone"],
    expected: ["__favorites__ Favorites favorites: "],
  },
  {
    name: "a favourite id of no listed peer adds no peer",
    peers: [peer("a", { groups: [ops] })],
    favoriteIds: ["gone"],
    expected: ["__favorites__ Favorites favorites: ", "g-ops Ops group: a"],
  },
  {
    name: "a search that matches nothing leaves only the empty Favorites",
    peers: [peer("a", { groups: [ops] }), peer("b")],
    favoriteIds: ["a"],
    search: "nothing like it",
    expected: ["__favorites__ Favorites favorites: "],
  },
  {
    name: "favourites stand on top and in their groups; Ungrouped comes last",
    peers: [peer("a", { groups: [group("g-z", "Zulu")] }), peer("b"), peer("c", { groups: [ops] })],
    favoriteIds: ["b", "a"],
    expected: [
      "__favorites__ Favorites favorites: a b",
      "g-ops Ops group: c",
      "g-z Zulu group: a",
      "__ungrouped__ Ungrouped ungrouped: b",
    ],
  },
  {
    name: "favourites that do not match the search are left out",
    peers: [peer("web"), peer("db")],
    favoriteIds: ["web", "db"],
    search: "we",
    expected: ["__favorites__ Favorites favorites: web", "__ungrouped__ Ungrouped ungrouped: web"],
  },
  {
    name: "a peer that lists a group twice stands in it once",
    peers: [peer("a", { groups: [ops, dev, ops] })],
    expected: ["g-dev Dev group: a", "g-ops Ops group: a"],
  },
  {
    name: "a second peer with the same id stays out of the group",
    peers: [peer("a", { name: "zulu", groups: [ops] }), peer("a", { name: "alpha", groups: [ops, dev] })],
    expected: ["g-dev Dev group: a(alpha)", "g-ops Ops group: a(zulu)"],
  },
  {
    name: "groups with the same name keep the order their ids were first met",
    peers: [peer("z", { groups: [group("g-2", "Ops")] }), peer("a", { groups: [group("g-1", "Ops")] })],
    expected: ["g-2 Ops group: z", "g-1 Ops group: a"],
  },
  {
    name: "the first peer fixes a group's title, also for its place",
    peers: [
      peer("z", { groups: [group("g-1", "Alpha")] }),
      peer("a", { groups: [group("g-1", "Zeta"), group("g-2", "Beta")] }),
    ],
    expected: ["g-1 Alpha group: a z", "g-2 Beta group: a"],
  },
  {
    name: "group titles in the locale's order, not by code unit",
    peers: [
      peer("a", { groups: [group("g-1", "beta")] }),
      peer("b", { groups: [group("g-2", "Émile")] }),
      peer("c", { groups: [group("g-3", "Alpha")] }),
      peer("d", { groups: [group("g-4", "Zed")] }),
    ],
    expected: ["g-3 Alpha group: c", "g-1 beta group: a", "g-2 Émile group: b", "g-4 Zed group: d"],
  },
  {
    name: "a search may run across the name and the hostname",
    peers: [peer("web", { hostname: "db1.lan" }), peer("webdb")],
    search: "b d",
    expected: ["__ungrouped__ Ungrouped ungrouped: web"],
  },
  {
    name: "a single space matches every peer",
    peers: [peer("a"), peer("b", { groups: [ops] })],
    search: " ",
    expected: ["g-ops Ops group: b", "__ungrouped__ Ungrouped ungrouped: a"],
  },
  {
    name: "a search in capitals matches lower-case letters",
    peers: [peer("web-1"), peer("db-1")],
    search: "WEB",
    expected: ["__ungrouped__ Ungrouped ungrouped: web-1"],
  },
  {
    name: "a group name finds the group's peers in every section they stand in",
    peers: [peer("a", { groups: [dev, ops] }), peer("b", { groups: [dev] }), peer("c", { groups: [ops] })],
    search: "ops",
    expected: ["g-dev Dev group: a", "g-ops Ops group: a c"],
  },
  {
    name: "connected peers come first",
    peers: [peer("alpha"), peer("zulu", { connected: true }), peer("mike")],
    expected: ["__ungrouped__ Ungrouped ungrouped: zulu alpha mike"],
  },
  {
    name: "digits compare as characters",
    peers: [peer("node9"), peer("node10"), peer("node1")],
    expected: ["__ungrouped__ Ungrouped ungrouped: node1 node10 node9"],
  },
  {
    name: "case decides only between otherwise equal names",
    peers: [peer("B"), peer("a"), peer("b"), peer("A")],
    expected: ["__ungrouped__ Ungrouped ungrouped: a A b B"],
  },
  {
    name: "peers with equal names keep their input order",
    peers: [
      peer("second", { name: "same", groups: [ops] }),
      peer("first", { name: "same", groups: [ops] }),
      peer("third", { name: "same", groups: [ops] }),
    ],
    favoriteIds: ["third", "first", "second"],
    expected: [
      "__favorites__ Favorites favorites: second(same) first(same) third(same)",
      "g-ops Ops group: second(same) first(same) third(same)",
    ],
  },
];

describe.each([
  ["buildSections", () => buildSections],
  ["createSectionsMemo", createSectionsMemo],
])("%s", (_, makeBuild) => {
  it.each(buildCases)("$name", ({ peers, favoriteIds = [], search = "", expected }) => {
    expect(outline(makeBuild()(peers, favoriteIds, search))).toEqual(expected);
  });

  it("never changes its inputs and shares the peer records", () => {
    const peers = [peer("b", { groups: [ops] }), peer("a", { groups: [ops] })];
    const favoriteIds = ["b", "a"];
    const before = JSON.stringify([peers, favoriteIds]);
    const sections = makeBuild()(peers, favoriteIds, "");
    expect(JSON.stringify([peers, favoriteIds])).toBe(before);
    expect(sections[1].peers[0]).toBe(peers[1]);
  });
});

// Shapes that a pairwise step would make quadratic, at a size that would
// then run for seconds: repeated ids, many groups per peer, many peers per group.
describe.each([
  ["buildSections", () => buildSections],
  ["createSectionsMemo", createSectionsMemo],
])("%s at scale", (_, makeBuild) => {
  const numbered = (prefix: string, count: number) =>
    Array.from({ length: count }, (_, i) => `${prefix}${String(i).padStart(5, "0")}`);

  it("lists a peer once in each of its 50,000 groups, each of which it lists twice", async () => {
    const groups = numbered("g", 50_000).map((id) => group(id));
    const only = peer("p", { groups: [...groups, ...groups] });
    const sections = await withinTestTimeout(() => makeBuild()([only], [], ""));
    expect(sections.map((s) => s.id)).toEqual(groups.map((g) => g.id));
    expect(sections.findIndex((s) => s.peers.length !== 1 || s.peers[0] !== only)).toBe(-1);
  });

  it("keeps the first record of each id in a group of 20,000 records, and every favourite record", async () => {
    const ids = numbered("p", 10_000);
    const peers = [...ids, ...ids].map((id, i) => peer(id, { name: `n${i}`, groups: [ops] }));
    const [favorites, opsSection] = await withinTestTimeout(() => makeBuild()(peers, [ids[7]], ""));
    expect(favorites.peers).toHaveLength(2);
    expect(favorites.peers[0]).toBe(peers[10_007]);
    expect(favorites.peers[1]).toBe(peers[7]);
    const firstRecords = new Set(peers.slice(0, 10_000));
    expect(opsSection.peers).toHaveLength(10_000);
    expect(opsSection.peers.every((p) => firstRecords.has(p))).toBe(true);
  });

  it("lists 10,000 records of one id once per group, and every one without groups", async () => {
    const peers = Array.from({ length: 10_000 }, (_, i) =>
      peer("same", { name: `n${i}`, groups: i % 2 === 1 ? [ops, dev, ops] : [] }),
    );
    const sections = await withinTestTimeout(() => makeBuild()(peers, ["same"], "n"));
    expect(sections.map((s) => `${s.id}: ${s.peers.length}`)).toEqual([
      "__favorites__: 10000",
      "g-dev: 1",
      "g-ops: 1",
      "__ungrouped__: 5000",
    ]);
    expect(sections[1].peers[0]).toBe(peers[1]);
    expect(sections[2].peers[0]).toBe(peers[1]);
  });
});

describe("matchesSearch", () => {
  const full = peer("p1", {
    name: "Web",
    hostname: "web-01",
    ip: "100.64.0.7",
    dns_label: "web.mesh",
    os: "Linux",
    groups: [group("grp-id", "Front")],
  });
  const bare = peer("p2", { name: "solo" });

  it.each([
    { name: "empty text matches", subject: bare, text: "", matches: true },
    {
      name: "fields joined in order",
      subject: full,
      text: "web web-01 100.64.0.7 web.mesh linux front",
      matches: true,
    },
    { name: "missing fields count as empty", subject: bare, text: "solo    ", matches: true },
    { name: "no more spaces than the fields give", subject: bare, text: "solo     ", matches: false },
    { name: "group ids are not searched", subject: full, text: "grp-id", matches: false },
    { name: "the peer id is not searched", subject: full, text: "p1", matches: false },
    { name: "not trimmed", subject: bare, text: " solo", matches: false },
    { name: "Unicode lower-casing", subject: peer("x", { name: "école" }), text: "ÉCOLE", matches: true },
    { name: "one contiguous piece", subject: full, text: "web linux", matches: false },
  ])("$name", ({ subject, text, matches }) => {
    expect(matchesSearch(subject, text)).toBe(matches);
  });
});

describe("comparePeers", () => {
  it("puts connected peers first, then orders by name", () => {
    const zulu = peer("z", { name: "zulu", connected: true });
    const alpha = peer("a", { name: "alpha" });
    expect(comparePeers(zulu, alpha)).toBeLessThan(0);
    expect(comparePeers(alpha, zulu)).toBeGreaterThan(0);
    expect(comparePeers(alpha, peer("b", { name: "bravo" }))).toBeLessThan(0);
    expect(comparePeers(alpha, peer("other", { name: "alpha" }))).toBe(0);
  });
});

describe("createSectionsMemo", () => {
  const peers = [peer("a", { groups: [ops] }), peer("b")];

  it("reuses its result while the inputs are the same objects", () => {
    const sectionsFor = createSectionsMemo();
    const favoriteIds = ["a"];
    const first = sectionsFor(peers, favoriteIds, "a");
    expect(sectionsFor(peers, favoriteIds, "a")).toBe(first);
  });

  it("keeps its sections for a search that matches the very same peers, and only then", () => {
    const sectionsFor = createSectionsMemo();
    const favoriteIds = ["a"];
    const all = sectionsFor(peers, favoriteIds, "");
    // Every peer's text holds a space: "a" and "b" are joined to empty fields by spaces.
    expect(sectionsFor(peers, favoriteIds, " ")).toBe(all);
    const onlyA = sectionsFor(peers, favoriteIds, "a");
    expect(onlyA).not.toBe(all);
    expect(sectionsFor(peers, ["a"], "a")).not.toBe(onlyA);
    runAtOnce(sectionsFor.prepareSearch(peers));
    expect(sectionsFor(peers, favoriteIds, "")).toEqual(all);
  });

  it.each([
    { name: "a new peer list with equal contents", change: () => [peers.slice(), ["a"], ""] as const },
    { name: "a new peer list", change: () => [[...peers, peer("c", { groups: [dev] })], ["a"], ""] as const },
    { name: "a new favourite list with equal contents", change: () => [peers, ["a"], ""] as const },
    { name: "another search text", change: () => [peers, ["a"], "b"] as const },
  ])("builds again for $name", ({ change }) => {
    const sectionsFor = createSectionsMemo();
    const first = sectionsFor(peers, ["a"], "");
    const [nextPeers, nextFavorites, nextSearch] = change();
    const next = sectionsFor(nextPeers, nextFavorites, nextSearch);
    expect(next).not.toBe(first);
    expect(next).toEqual(buildSections(nextPeers, nextFavorites, nextSearch));
  });

  it("follows the search back and forth on one peer list", () => {
    const sectionsFor = createSectionsMemo();
    const favoriteIds: string[] = [];
    for (const text of ["", "a", "", "b", "zz", ""]) {
      expect(outline(sectionsFor(peers, favoriteIds, text))).toEqual(outline(buildSections(peers, favoriteIds, text)));
    }
  });

  it("shows a peer once however often its text holds the search, and matches no search across two peers' texts", () => {
    // The first text ends in "linux" and the second begins with "linux"; a name holds a line break.
    const listed = [
      peer("a", { name: "alpha\nbeta", os: "linux" }),
      peer("b", { name: "linux box", os: null }),
      peer("c", { name: "aaa", os: null }),
    ];
    const sectionsFor = createSectionsMemo();
    for (const text of ["a", "aa", "linux", "x\nl", "a\nb", "\n", "x"]) {
      expect(outline(sectionsFor(listed, [], text)), JSON.stringify(text)).toEqual(
        outline(buildSections(listed, [], text)),
      );
    }
  });
});

describe("a new list made ready after the one shown", () => {
  // Names repeat, so that equal peers are told apart by their input order.
  const dev = group("g-dev", "Dev");
  const ops = group("g-ops", "Ops");
  const shown = Array.from({ length: 60 }, (_, i) =>
    peer(`p${i}`, { name: `peer ${i % 7}`, connected: i % 3 !== 0, groups: i % 5 ? [dev] : [ops, dev] }),
  );
  const changed = (p: Peer) => ({ ...p, connected: !p.connected, name: `${p.name}!` });
  const swapped = (list: Peer[], a: number, b: number) => {
    const copy = list.slice();
    [copy[a], copy[b]] = [copy[b], copy[a]];
    return copy;
  };

  it.each([
    { name: "the same records", next: () => shown.slice() },
    { name: "a few records changed", next: () => shown.map((p, i) => (i % 9 === 4 ? changed(p) : p)) },
    {
      name: "records seen anew and records changed",
      next: () =>
        shown.map((p, i) => (i % 6 === 1 ? { ...p, last_seen: "2026-12-17T10:00:00Z" } : i % 6 === 2 ? changed(p) : p)),
    },
    {
      name: "records gone and new ones",
      next: () => [...shown.slice(10), peer("new-1", { name: "peer 3" }), peer("new-0")],
    },
    {
      name: "every record seen anew, a few changed",
      next: () => shown.map((p, i) => ({ ...(i % 9 === 4 ? changed(p) : p), last_seen: "2026-12-17T10:00:00Z" })),
    },
    {
      name: "a group renamed in every record",
      next: () =>
        shown.map((p) => ({ ...p, groups: p.groups.map((g) => (g.id === ops.id ? group(ops.id, "New") : g)) })),
    },
    { name: "the input order reversed", next: () => shown.slice().reverse() },
    // p1 and p22 are equal peers ("peer 1", connected); p2 is not.
    { name: "two equal records swapped", next: () => swapped(shown, 1, 22) },
    { name: "two different records swapped", next: () => swapped(shown, 1, 2) },
    { name: "one record listed twice", next: () => [...shown, shown[5]] },
    { name: "mostly new records", next: () => shown.map((p, i) => (i % 4 ? changed(p) : p)) },
    {
      name: "a record moved to a group new to the list",
      next: () => shown.map((p, i) => (i === 8 ? { ...p, groups: [group("g-new", "New")] } : p)),
    },
    {
      name: "a group no record holds any more",
      next: () => shown.map((p, i) => (i % 5 ? p : { ...p, groups: [dev] })),
    },
    {
      name: "a record taking another's id",
      next: () => shown.map((p, i) => (i === 8 ? { ...shown[3], name: "x" } : p)),
    },
    {
      name: "a record leaving its repeated id",
      next: () => [...shown, { ...shown[3] }].map((p, i) => (i === 60 ? peer("p60") : p)),
    },
  ])("draws $name as a fresh build does", ({ next }) => {
    for (const searchFirst of ["peer 3", ""]) {
      const sectionsFor = createSectionsMemo();
      sectionsFor(shown, ["p1"], "");
      // The shown list's search texts are made, for the new list to take over.
      runAtOnce(sectionsFor.prepareSearch(shown));
      const nextPeers = next();
      const favoriteIds = ["p1"];
      runAtOnce(sectionsFor.prepare(nextPeers, favoriteIds, searchFirst));
      // "!" and "new" match only changed texts: names of changed records, a new group.
      for (const search of [searchFirst, "!", "new", "peer 3", ""]) {
        expect(outline(sectionsFor(nextPeers, favoriteIds, search)), `${searchFirst} then ${search}`).toEqual(
          outline(buildSections(nextPeers, favoriteIds, search)),
        );
      }
    }
  });
});

describe("lists made ready one after the other, each a few changes after the last", () => {
  it("draws each as a fresh build does", () => {
    const groups = [group("g-a", "A"), group("g-b", "B"), group("g-c", "C")];
    let list = Array.from({ length: 40 }, (_, i) =>
      peer(`p${i}`, { name: `peer ${i % 6}`, connected: i % 2 === 0, groups: [groups[i % 3]] }),
    );
    const sectionsFor = createSectionsMemo();
    sectionsFor(list, [], "");
    for (let round = 1; round <= 6; round++) {
      list = list.map((p, i) =>
        (i + round) % 7 === 0 ? { ...p, connected: !p.connected, groups: [groups[(i + round) % 3]] } : p,
      );
      const search = round % 2 === 0 ? "peer 2" : "";
      runAtOnce(sectionsFor.prepare(list, [], search));
      expect(outline(sectionsFor(list, [], search))).toEqual(outline(buildSections(list, [], search)));
      for (const other of ["peer 2", " b", ""]) {
        expect(outline(sectionsFor(list, [], other))).toEqual(outline(buildSections(list, [], other)));
      }
    }
  });
});

describe("searches through refreshes that each change a few names", () => {
  it("find each list's peers by their own names, never by earlier ones", () => {
    const groups = [group("g-a", "A"), group("g-b", "B")];
    let list = Array.from({ length: 64 }, (_, i) => peer(`p${i}`, { name: `peer ${i}`, groups: [groups[i % 2]] }));
    const sectionsFor = createSectionsMemo();
    sectionsFor(list, [], "");
    runAtOnce(sectionsFor.prepareSearch(list));
    // Two names a round and peer 5 every round: the texts held
    // beside the list's string grow over rounds until the string is made anew.
    for (let round = 1; round <= 9; round++) {
      const renamed = new Set([(round * 3) % 64, (round * 7) % 64, 5]);
      list = list.map((p, i) => (renamed.has(i) ? { ...p, name: `peer ${i} r${round}` } : p));
      runAtOnce(sectionsFor.prepare(list, [], ""));
      runAtOnce(sectionsFor.prepareSearch(list));
      for (const search of [`r${round}`, `r${round - 1}`, " r", "peer 2", "4 r"]) {
        expect(outline(sectionsFor(list, [], search)), `round ${round}, "${search}"`).toEqual(
          outline(buildSections(list, [], search)),
        );
      }
    }
  });
});

// The sections as the rules read, one step after the other, as a check on
// the single-sort construction of both entry points.
function referenceSections(peers: Peer[], favoriteIds: string[], searchText: string): Section[] {
  const matching = peers.filter((p) => matchesSearch(p, searchText));
  const sorted = (list: Peer[]) => list.slice().sort(comparePeers);
  const sections: Section[] = [];
  if (favoriteIds.length > 0) {
    const favorites = matching.filter((p) => favoriteIds.includes(p.id));
    sections.push({ id: "__favorites__", title: "Favorites", peers: sorted(favorites), kind: "favorites" });
  }
  const entries: { id: string; title: string; peers: Peer[] }[] = [];
  for (const p of matching) {
    for (const g of p.groups) {
      let entry = entries.find((e) => e.id === g.id);
      if (!entry) entries.push((entry = { id: g.id, title: g.name, peers: [] }));
      if (!entry.peers.some((q) => q.id === p.id)) entry.peers.push(p);
    }
  }
  const collator = new Intl.Collator();
  entries.sort((a, b) => collator.compare(a.title, b.title));
  for (const e of entries) sections.push({ id: e.id, title: e.title, peers: sorted(e.peers), kind: "group" });
  const ungrouped = matching.filter((p) => p.groups.length === 0);
  if (ungrouped.length > 0) {
    sections.push({ id: "__ungrouped__", title: "Ungrouped", peers: sorted(ungrouped), kind: "ungrouped" });
  }
  return sections;
}

describe("against the step-by-step construction", () => {
  // Few names, ids and groups, so that ties, repeated ids and clashing group
  // names come up often.
  function randomPeers(seed: number, count: number): Peer[] {
    let state = seed;
    const next = (n: number) => {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      return Math.floor((state / 2 ** 32) * n);
    };
    const names = ["alpha", "Alpha", "beta", "node9", "node10", "Émile", "zed", "a b"];
    const groupNames = ["Ops", "ops", "Dev", "Lab"];
    return Array.from({ length: count }, () => {
      const groups = Array.from({ length: next(4) }, () => group(`g${next(6)}`, groupNames[next(groupNames.length)]));
      return peer(`p${next(count)}`, {
        name: names[next(names.length)],
        hostname: next(2) ? `h${next(9)}` : null,
        connected: next(2) === 1,
        groups,
      });
    });
  }

  it.each([1, 2, 3, 4, 5])("agrees on random peer lists (seed %i)", (seed) => {
    const peers = randomPeers(seed, 40);
    const favoriteIds = ["p1", "p3", "p5", "p3"];
    const sectionsFor = createSectionsMemo();
    // Typed letter by letter, then taken back and typed elsewhere in the word.
    const typing = ["n", "no", "node", "node1", "node", "ode", "e", "lpha", "alpha", "h", " h", "9 h"];
    for (const text of ["", "a", "ALPHA", "ops", "h1", " ", "node1", "9 h", "nothing", ...typing]) {
      const expected = outline(referenceSections(peers, favoriteIds, text));
      expect(outline(buildSections(peers, favoriteIds, text)), text).toEqual(expected);
      expect(outline(sectionsFor(peers, favoriteIds, text)), text).toEqual(expected);
    }
  });
});

describe("searches with filter terms", () => {
  // The same random lists, with the fields the filters read.
  function randomPeers(seed: number, count: number): Peer[] {
    let state = seed;
    const next = (n: number) => {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      return Math.floor((state / 2 ** 32) * n);
    };
    const names = ["alpha", "os:linux", "-prod", '"a b"', "is:x", "node9", "Émile", "a b"];
    const groupNames = ["Ops", "CI Runners", "Dev", "group:dev"];
    const oses = [null, "Linux", "linux 6.1", "Windows", "macOS"];
    const versions = [null, "0.30.2", "0.28.1", "v0.29", "0.30.0-rc1"];
    return Array.from({ length: count }, () =>
      peer(`p${next(count)}`, {
        name: names[next(names.length)],
        hostname: next(2) ? `h${next(9)}` : null,
        os: oses[next(oses.length)],
        version: versions[next(versions.length)],
        country_code: next(2) ? "DE" : null,
        connected: next(2) === 1,
        groups: Array.from({ length: next(3) }, () => group(`g${next(5)}`, groupNames[next(groupNames.length)])),
      }),
    );
  }

  const idsBySection = (sections: Section[]) => sections.map((s) => [s.id, s.peers.map((p) => p.id)]);

  /** A term starting with a key and ":" at the start or after a space: the one thing that makes a filter. */
  const FILTER_START = /(^| )-?(is|group|os|country|city|version|seen|note):/i;

  function randomSearch(next: (n: number) => number): string {
    const pieces = ["os", "is", ":", "-", '"', " ", "a", "linux", "x:", "tag:", "Os", "prod", "b", "É", "group", "9"];
    let text = "";
    for (let k = next(7); k > 0; k--) text += pieces[next(pieces.length)];
    return text;
  }

  it.each([11, 12, 13, 14, 15, 16])("without a filter term, match as the plain search does (seed %i)", (seed) => {
    const peers = randomPeers(seed, 40);
    const favoriteIds = ["p1", "p2"];
    const sectionsFor = createSectionsMemo();
    let state = seed * 7919;
    const next = (n: number) => {
      state = (Math.imul(state, 22695477) + 1) >>> 0;
      return Math.floor((state / 2 ** 32) * n);
    };
    let tried = 0;
    while (tried < 200) {
      const text = randomSearch(next);
      if (FILTER_START.test(text)) continue;
      tried++;
      const expected = outline(referenceSections(peers, favoriteIds, text));
      expect(outline(buildSections(peers, favoriteIds, text)), text).toEqual(expected);
      expect(outline(sectionsFor(peers, favoriteIds, text)), text).toEqual(expected);
    }
  });

  it("narrow the plain words' match, favourites included", () => {
    const peers = [
      peer("a", { name: "web-1", os: "Linux", groups: [group("g", "Ops")] }),
      peer("b", { name: "web-2", os: "Linux", connected: true, groups: [group("g", "Ops")] }),
      peer("c", { name: "db", os: "linux" }),
      peer("d", { name: "web-3", os: "Windows" }),
    ];
    const text = "os:linux is:offline";
    const expected = [
      ["__favorites__", ["a"]],
      ["g", ["a"]],
      ["__ungrouped__", ["c"]],
    ];
    expect(idsBySection(buildSections(peers, ["a", "b"], text))).toEqual(expected);
    expect(idsBySection(createSectionsMemo()(peers, ["a", "b"], text))).toEqual(expected);
    expect(idsBySection(buildSections(peers, [], "web -os:win"))).toEqual([["g", ["b", "a"]]]);
    expect(idsBySection(buildSections(peers, [], "web is:favorite"))).toEqual([]);
  });

  it("read the watched ids, notes and clock of the context, and the memo follows a new context", () => {
    const peers = [peer("a", { last_seen: "2026-01-01T11:30:00Z" }), peer("b", { last_seen: "2026-01-01T09:00:00Z" })];
    const sectionsFor = createSectionsMemo();
    const now = () => Date.UTC(2026, 0, 1, 12);
    const first = { watchedIds: ["a"], noteOf: (id: string) => (id === "b" ? "root" : undefined), now };
    expect(idsBySection(sectionsFor(peers, [], "is:watched", first))).toEqual([["__ungrouped__", ["a"]]]);
    expect(idsBySection(sectionsFor(peers, [], "note:ROOT", first))).toEqual([["__ungrouped__", ["b"]]]);
    expect(idsBySection(sectionsFor(peers, [], "seen:<1h", first))).toEqual([["__ungrouped__", ["a"]]]);
    expect(idsBySection(sectionsFor(peers, [], "is:watched", { ...first, watchedIds: ["b"] }))).toEqual([
      ["__ungrouped__", ["b"]],
    ]);
  });

  it("count the newest version among all of the account's peers where handed it", () => {
    const peers = [peer("a", { version: "0.29" }), peer("b", { version: "0.28" })];
    expect(idsBySection(buildSections(peers, [], "is:outdated"))).toEqual([["__ungrouped__", ["b"]]]);
    expect(idsBySection(buildSections(peers, [], "is:outdated", { newestVersion: () => [0, 30] }))).toEqual([
      ["__ungrouped__", ["a", "b"]],
    ]);
  });

  it.each([21, 22, 23])("give the same sections through the memo as built at once (seed %i)", (seed) => {
    const peers = randomPeers(seed, 60);
    const sectionsFor = createSectionsMemo();
    const context = { watchedIds: ["p3", "p4"] };
    for (const text of [
      "os:linux",
      "os:linux is:offline",
      "a os:lin",
      "-os:linux",
      'group:"ci r"',
      "version:<0.30",
      "is:outdated -is:connected",
      "is:watched",
      "is:favorite h",
      "country:de",
    ]) {
      expect(outline(sectionsFor(peers, ["p1"], text, context)), text).toEqual(
        outline(buildSections(peers, ["p1"], text, context)),
      );
    }
  });
});

describe("plain words and the notes", () => {
  const peers = [peer("a", { name: "web-1" }), peer("b", { name: "db-1", os: "Linux" }), peer("c", { name: "cache" })];
  const notes = new Map([["b", "Backups Nightly"]]);
  const noteOf = (id: string) => notes.get(id);
  const ids = (sections: Section[]) => sections.flatMap((section) => section.peers.map((p) => p.id));

  it.each([
    ["a word of the note", "nightly", ["b"]],
    ["across the search text into the note", "linux backups", ["b"]],
    ["a word of a name still", "web", ["a"]],
    ["a word in no note", "weekly", []],
  ])("match %s, built at once and through the memo", (_, text, expected) => {
    expect(ids(buildSections(peers, [], text, { noteOf }))).toEqual(expected);
    expect(ids(createSectionsMemo()(peers, [], text, { noteOf }))).toEqual(expected);
  });

  it("match as without notes where no peer has one", () => {
    const none = () => undefined;
    for (const text of ["", "web", "e", "-1", "zzz"]) {
      expect(ids(createSectionsMemo()(peers, [], text, { noteOf: none }))).toEqual(ids(buildSections(peers, [], text)));
    }
  });

  it("follow new notes through the memo, for the same peers", () => {
    const sectionsFor = createSectionsMemo();
    expect(ids(sectionsFor(peers, [], "nightly", { noteOf }))).toEqual(["b"]);
    const moved = (id: string) => (id === "c" ? "Nightly" : undefined);
    expect(ids(sectionsFor(peers, [], "nightly", { noteOf: moved }))).toEqual(["c"]);
    expect(ids(sectionsFor(peers, [], "nightly", {}))).toEqual([]);
  });
});
