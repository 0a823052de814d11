import { describe, expect, it, vi } from "vitest";
import type { Account } from "../model/accounts";
import { scopedId } from "../model/allAccounts";
import type { HistoryQueries } from "../native/historyQueries";
import { peer } from "../testing/peers";
import { activitySourcesOf, historySourceOf, olderAgentsIn, type ShownAccounts } from "./activity";

const work: Account = { id: "1", apiUrl: "https://a", token: "t", keyed: false };
const home: Account = { id: "2", apiUrl: "https://a", token: "u", keyed: true };
const queries: HistoryQueries = { peer: vi.fn(), events: vi.fn() };
const shown = (part: Partial<ShownAccounts>): ShownAccounts => ({
  accounts: [work, home],
  names: ["Work", "Home"],
  activeId: "2",
  allView: false,
  ...part,
});

describe("historySourceOf", () => {
  it.each<[string, Partial<ShownAccounts>, string, unknown]>([
    [
      "one account: the active one's, by the id as given",
      {},
      "p-1",
      { place: { apiUrl: "https://a", account: "2" }, id: "p-1" },
    ],
    [
      "All accounts: the account the scoped id names",
      { allView: true },
      scopedId("1", "p-1"),
      { place: { apiUrl: "https://a", account: "" }, id: "p-1" },
    ],
    ["All accounts: an id of no account", { allView: true }, scopedId("9", "p-1"), null],
    ["no account shown", { activeId: null }, "p-1", null],
  ])("%s", (_, part, id, where) => {
    expect(historySourceOf(shown(part), queries).placeOf(id)).toEqual(where);
  });
});

describe("activitySourcesOf", () => {
  it("spans the active account alone, its events carrying no name", () => {
    expect(activitySourcesOf(shown({}))).toEqual([{ place: { apiUrl: "https://a", account: "2" }, account: null }]);
  });
  it("spans every account in All accounts, with each one's name", () => {
    expect(activitySourcesOf(shown({ allView: true })).map((s) => s.account)).toEqual(["Work", "Home"]);
  });
});

describe("olderAgentsIn", () => {
  it("counts against each account's own newest agent", () => {
    const a = [peer("1", { version: "0.30.2" }), peer("2", { version: "0.28.1" })];
    const b = [peer("3", { version: "0.28.1" }), peer("4", { version: "0.28.1" })];
    expect(olderAgentsIn([a, b])).toBe(1);
  });
});
