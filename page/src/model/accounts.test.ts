import { describe, expect, it } from "vitest";
import {
  type AccountEntry,
  accountNames,
  accountsMember,
  cleanAccountName,
  nextAccountId,
  readAccounts,
} from "./accounts";

const entry = (id: string, apiUrl: string, fields: Partial<AccountEntry> = {}): AccountEntry => ({
  id,
  apiUrl,
  name: null,
  keyed: false,
  keyedByOrder: false,
  favorites: [],
  watched: [],
  ...fields,
});

describe("readAccounts", () => {
  it("reads a file without the member as one account, the top-level lists its own", () => {
    const read = readAccounts({ credentials: { apiUrl: "https://m" }, favorites: ["p1"], watched: ["p2", 7] });
    expect(read).toEqual({
      entries: [entry("1", "https://m", { favorites: ["p1"], watched: ["p2"] })],
      activeId: "1",
      allView: false,
      favorites: ["p1"],
      watched: ["p2"],
    });
  });

  const listed = {
    active: "2",
    view: "all",
    list: [
      { id: "1", apiUrl: "https://m", name: "Home" },
      { id: "2", apiUrl: "https://m", keyed: true, favorites: ["w1"], watched: ["w2"] },
      { id: "3", apiUrl: "https://n" },
    ],
  };

  // "credentials" names the active account's URL; a program that knows only "credentials" may have changed it.
  it.each([
    { name: "the listed active account's URL", credentials: { apiUrl: "https://m" }, active: "2", added: null },
    {
      name: "another listed URL: its own item's account",
      credentials: { apiUrl: "https://n" },
      active: "3",
      added: null,
    },
    { name: "a URL not listed: a new account", credentials: { apiUrl: "https://o" }, active: "4", added: "https://o" },
    { name: "no credentials: the listed active one", credentials: undefined, active: "2", added: null },
  ])("takes as active, for $name", ({ credentials, active, added }) => {
    const read = readAccounts({ credentials, favorites: ["p1"], accounts: listed });
    expect(read.activeId).toBe(active);
    expect(read.entries.map((e) => e.id)).toEqual(added ? ["1", "2", "3", "4"] : ["1", "2", "3"]);
    if (added) expect(read.entries[3]).toEqual(entry("4", added));
    expect(read.allView).toBe(true);
    // The first account owns the top-level lists; the others keep their own.
    expect(read.entries[0]).toEqual(entry("1", "https://m", { name: "Home", favorites: ["p1"] }));
    expect(read.entries[1]).toEqual(entry("2", "https://m", { keyed: true, favorites: ["w1"], watched: ["w2"] }));
  });

  it.each([
    { name: "not an object", accounts: ["x"] },
    { name: "no list", accounts: { active: "1" } },
    { name: "an empty list", accounts: { active: "1", list: [] } },
    {
      name: "only unusable entries",
      accounts: {
        list: [
          { id: "bad id", apiUrl: "https://m" },
          { id: "x".repeat(65), apiUrl: "https://m" },
          { id: "ok", apiUrl: "" },
          "text",
        ],
      },
    },
  ])("falls back to the credentials when the member holds $name", ({ accounts }) => {
    const read = readAccounts({ credentials: { apiUrl: "https://m" }, accounts });
    expect(read.entries).toEqual([entry("1", "https://m")]);
  });

  it("leaves out entries it cannot use, and the second entry of an id", () => {
    const read = readAccounts({
      credentials: { apiUrl: "https://m" },
      accounts: {
        active: "a",
        list: [
          { id: "a", apiUrl: "https://m", name: 5 },
          { id: "a", apiUrl: "https://n" },
          { id: "b/c", apiUrl: "https://n" },
          { id: "b_c-9", apiUrl: "https://n", name: "Line\nbreak" },
        ],
      },
    });
    expect(read.entries.map((e) => [e.id, e.apiUrl, e.name])).toEqual([
      ["a", "https://m", null],
      ["b_c-9", "https://n", "Line break"],
    ]);
  });
});

describe("accountsMember", () => {
  it.each([
    { name: "no account", entries: [] },
    { name: "one account at its URL's own item", entries: [entry("1", "https://m", { name: "Home" })] },
  ])("is not written for $name", ({ entries }) => {
    expect(accountsMember(entries, entries[0]?.id ?? null, true)).toBeUndefined();
  });

  it("lists every account, the lists of all but the first, and reads back as written", () => {
    const entries = [
      entry("1", "https://m", { favorites: ["p1"], watched: ["p2"] }),
      entry("2", "https://m", { keyed: true, name: "Work", favorites: ["w1"] }),
    ];
    const member = accountsMember(entries, "2", false);
    expect(member).toEqual({
      active: "2",
      list: [
        { id: "1", apiUrl: "https://m" },
        { id: "2", apiUrl: "https://m", name: "Work", keyed: true, favorites: ["w1"], watched: [] },
      ],
    });
    const read = readAccounts({
      credentials: { apiUrl: "https://m" },
      favorites: ["p1"],
      watched: ["p2"],
      accounts: member,
    });
    expect(read.entries).toEqual(entries);
    expect(read.activeId).toBe("2");
  });

  it("is written for one account with an item of its own, so that its item is found again", () => {
    const member = accountsMember([entry("2", "https://m", { keyed: true })], "2", false);
    const read = readAccounts({ credentials: { apiUrl: "https://m" }, accounts: member });
    expect(read.entries).toEqual([entry("2", "https://m", { keyed: true })]);
  });
});

describe("nextAccountId", () => {
  it.each([
    { ids: [], next: "1" },
    { ids: ["1", "2"], next: "3" },
    { ids: ["2", "x"], next: "1" },
    { ids: ["1", "3"], next: "2" },
  ])("after $ids is $next", ({ ids, next }) => {
    expect(nextAccountId(ids.map((id) => ({ id })))).toBe(next);
  });
});

describe("accountNames", () => {
  const named = (name: string | null, serverName: string) => ({ name, serverName });

  it.each([
    {
      name: "one account: its server's name, even when it was named",
      accounts: [named("Work", "Velmora Cloud")],
      shown: ["Velmora Cloud"],
    },
    {
      name: "two on one server: the second gets its number",
      accounts: [named(null, "Velmora Cloud"), named(null, "Velmora Cloud")],
      shown: ["Velmora Cloud", "Velmora Cloud (2)"],
    },
    {
      name: "given names stand for the server's",
      accounts: [named("Work", "Velmora Cloud"), named(null, "Velmora Cloud"), named("Home", "Velmora Cloud")],
      shown: ["Work", "Velmora Cloud", "Home"],
    },
    {
      name: "a given name alike the server's of another counts",
      accounts: [named(null, "mesh.example.com"), named("mesh.example.com", "Velmora Cloud")],
      shown: ["mesh.example.com", "mesh.example.com (2)"],
    },
    {
      name: "a given name that looks numbered does not make two alike",
      accounts: [named("Velmora Cloud (2)", "x"), named(null, "Velmora Cloud"), named(null, "Velmora Cloud")],
      shown: ["Velmora Cloud (2)", "Velmora Cloud", "Velmora Cloud (3)"],
    },
  ])("$name", ({ accounts, shown }) => {
    expect(accountNames(accounts)).toEqual(shown);
  });
});

describe("cleanAccountName", () => {
  it.each([
    { typed: "  Work  ", name: "Work" },
    { typed: "   ", name: null },
    { typed: "Two\nlines\r\there", name: "Two lines  here" },
    { typed: "\u202eevil\u202c", name: "evil" },
    { typed: "é".repeat(50), name: "é".repeat(40) },
    { typed: "😀".repeat(41), name: "😀".repeat(40) },
  ])("makes $typed into $name", ({ typed, name }) => {
    expect(cleanAccountName(typed)).toBe(name);
  });
});
