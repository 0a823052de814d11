import { renderHook } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import type { Account } from "../model/accounts";
import type { Peer } from "../model/types";
import type { KeptListStore } from "../native/keptList";
import { peer } from "../testing/peers";
import { useKeptList } from "./keptList";

/** A store that notes what reaches it. */
function notingStore() {
  const log: string[] = [];
  const store: KeptListStore = {
    save: (place, peers, text) =>
      void log.push(`save ${place.account || "first"} ${peers.length} ${text === JSON.stringify(peers)}`),
    load: () => Promise.resolve(null),
    forget: () => void log.push("forget"),
  };
  /** Resolves once the log holds `count` lines. */
  const until = async (count: number) => {
    for (let waited = 0; log.length < count && waited < 20000; waited += 20) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  return { log, store, until };
}

const account: Account = { id: "1", apiUrl: "https://m", token: "t", keyed: false };
/** A further account: encodings run side by side, so its save marks the end of one started before it. */
const other: Account = { id: "2", apiUrl: "https://m", token: "u", keyed: true };
/** Long enough to be encoded in more than one slice. */
const longList = (tag: string): Peer[] =>
  Array.from({ length: 40000 }, (_, i) => peer(`${tag}-${i}`, { name: `${tag} peer ${i}`, hostname: `host-${i}` }));

describe("useKeptList", () => {
  it("saves the list with its JSON text, a short one at once", async () => {
    const { log, store } = notingStore();
    const { result } = renderHook(() => useKeptList(store));
    result.current.applied(account, [peer("a")]);
    await Promise.resolve();
    expect(log).toEqual(["save first 1 true"]);
  });

  it("saves only the newer of two long lists applied one after the other", async () => {
    const { log, store, until } = notingStore();
    const { result } = renderHook(() => useKeptList(store));
    result.current.applied(account, longList("old"));
    result.current.applied(account, longList("new").slice(1));
    result.current.applied(other, longList("marker"));
    await until(2);
    expect([...log].sort()).toEqual(["save 2 40000 true", "save first 39999 true"]);
  });

  it("saves nothing of a long list still being encoded at sign-out", async () => {
    const { log, store, until } = notingStore();
    const { result } = renderHook(() => useKeptList(store));
    result.current.applied(account, longList("old"));
    result.current.signedOut(account);
    result.current.applied(other, longList("marker"));
    await until(2);
    expect(log).toEqual(["forget", "save 2 40000 true"]);
  });
});
