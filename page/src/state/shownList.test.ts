import { cleanup, renderHook } from "@testing-library/preact";
import { useMemo } from "preact/hooks";
import { afterEach, describe, expect, it } from "vitest";
import type { Account } from "../model/accounts";
import { group, peer } from "../testing/peers";
import { createAccountSections, useAccountList } from "./accountList";
import { useAllAccountsView, useFoldedAccounts } from "./allAccountsView";
import { type AccountView, NO_ACCOUNT, useIdsByAccount } from "./appState";

afterEach(cleanup);

const work: Account = { id: "1", apiUrl: "https://a", token: "t1", keyed: false };
const home: Account = { id: "2", apiUrl: "https://b", token: "t2", keyed: false };
const ops = group("g-ops", "Ops");
const peersOf = {
  "1": [peer("web", { connected: true, groups: [ops] }), peer("db", { groups: [ops] })],
  "2": [peer("nas", { connected: true, groups: [ops] })],
};

/** The feeds of two accounts that have answered, new records each time. */
function feeds(refreshing: boolean): ReadonlyMap<string, AccountView> {
  const at = new Date(2024, 4, 6, 14, 5, 9);
  const feed = (peers: AccountView["peers"]) => ({
    ...NO_ACCOUNT,
    peers,
    lastRefreshedAt: at,
    answeredName: "m",
    refreshing,
  });
  return new Map(Object.entries(peersOf).map(([id, peers]) => [id, feed(peers)]));
}

function useShownList(
  allView: boolean,
  feeds: ReadonlyMap<string, AccountView>,
  search: { searchText: string; connectedOnly: boolean; watched?: string[] } = { searchText: "", connectedOnly: false },
) {
  const favorites = useIdsByAccount(() => Promise.resolve());
  const watched = useIdsByAccount(() => Promise.resolve());
  const collapsed = useIdsByAccount(() => Promise.resolve());
  const folded = useFoldedAccounts();
  const sections = useMemo(createAccountSections, []);
  const lists = { favorites, watched, collapsed, connectedOnly: search.connectedOnly, searchText: search.searchText };
  const one = useAccountList({
    account: work,
    feed: feeds.get(work.id)!,
    name: null,
    ...lists,
    sections,
    refresh: () => undefined,
    signInAgain: () => undefined,
  });
  const all = useAllAccountsView({
    on: allView,
    accounts: [work, home],
    activeId: work.id,
    names: ["Work", "Home"],
    feeds,
    folded,
    ...lists,
    refresh: () => undefined,
  });
  return all ?? one;
}

describe("the list shown", () => {
  // The peer list is drawn again only for new inputs: a list of thousands of
  // rows must not be for a draw of the top bar alone.
  it.each([
    { view: "one account", allView: false },
    { view: "All accounts", allView: true },
  ])("of $view hands the peer list the same inputs when only the top bar changes", ({ allView }) => {
    const { result, rerender } = renderHook(({ shown }) => useShownList(allView, shown), {
      initialProps: { shown: feeds(false) },
    });
    const before = result.current;
    rerender({ shown: feeds(true) });
    const after = result.current;

    expect(after.refreshing).toBe(true);
    for (const input of [
      "sections",
      "collapsedIds",
      "favorites",
      "watched",
      "onToggleCollapsed",
      "onToggleFavorite",
      "onToggleWatch",
    ] as const) {
      expect(after[input], input).toBe(before[input]);
    }
  });
});

describe("filter terms in the search", () => {
  const linux = { os: "Linux" };
  const filterFeeds = new Map(
    Object.entries({
      "1": [peer("web", { connected: true, ...linux }), peer("db", linux), peer("win", { os: "Windows" })],
      "2": [peer("nas", linux), peer("pi", { connected: true, ...linux })],
    }).map(([id, peers]) => [id, { ...NO_ACCOUNT, peers }]),
  );
  const peerNames = (shown: { sections: { kind: string; peers: { name: string }[] }[] }) =>
    shown.sections
      .filter((section) => section.kind !== "account")
      .flatMap((section) => section.peers.map((p) => p.name));

  it.each([
    { allView: false, searchText: "os:linux is:offline", connectedOnly: false, ids: ["db"] },
    { allView: true, searchText: "os:linux is:offline", connectedOnly: false, ids: ["db", "nas"] },
    { allView: false, searchText: "os:linux", connectedOnly: true, ids: ["web"] },
    { allView: true, searchText: "-os:linux", connectedOnly: false, ids: ["win"] },
    { allView: true, searchText: "os:linux is:offline", connectedOnly: true, ids: [] },
  ])("$searchText in All accounts: $allView, Connected only: $connectedOnly", ({ allView, ids, ...search }) => {
    const { result } = renderHook(() => useShownList(allView, filterFeeds, search));
    expect(peerNames(result.current)).toEqual(ids);
  });
});
