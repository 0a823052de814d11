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
    save: (_, peers, text) => void log.push(`save ${peers.length} ${text === JSON.stringify(peers)}`),
    load: () => Promise.resolve(null),
    forget: () => void log.push("forget"),
  };
  return { log, store };
}

const account: Account = { id: "1", apiUrl: "https://m", token: "t", keyed: false };
/** Long enough to be encoded in more than one slice. */
const longList = (tag: string): Peer[] =>
  Array.from({ length: 40000 }, (_, i) => peer(`${tag}-${i}`, { name: `${tag} peer ${i}`, hostname: `host-${i}` }));
const untilQuiet = () => new Promise((resolve) => setTimeout(resolve, 1500));

describe("useKeptList", () => {
  it("saves the list with its JSON text, a short one at once", async () => {
    const { log, store } = notingStore();
    const { result } = renderHook(() => useKeptList(store));
    result.current.applied(account, [peer("a")]);
    await Promise.resolve();
    expect(log).toEqual(["save 1 true"]);
  });

  it("saves only the newer of two long lists applied one after the other", async () => {
    const { log, store } = notingStore();
    const { result } = renderHook(() => useKeptList(store));
    result.current.applied(account, longList("old"));
    result.current.applied(account, longList("new").slice(1));
    await untilQuiet();
    expect(log).toEqual(["save 39999 true"]);
  });

  it("saves nothing of a long list still being encoded at sign-out", async () => {
    const { log, store } = notingStore();
    const { result } = renderHook(() => useKeptList(store));
    result.current.applied(account, longList("old"));
    result.current.signedOut(account);
    await untilQuiet();
    expect(log).toEqual(["forget"]);
  });
});
