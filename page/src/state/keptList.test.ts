import { renderHook } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import type { Account } from "../model/accounts";
import type { KeptListStore } from "../native/keptList";
import { peer } from "../testing/peers";
import { useKeptList } from "./keptList";

/** A store that notes what reaches it. */
function notingStore() {
  const log: string[] = [];
  const store: KeptListStore = {
    save: (place, peers, text) => void log.push(`save ${place.account || "first"} ${peers.length} ${text}`),
    load: () => Promise.resolve(null),
    forget: (place) => void log.push(`forget ${place.account || "first"}`),
  };
  return { log, store };
}

const account: Account = { id: "1", apiUrl: "https://m", token: "t", keyed: false };
const other: Account = { id: "2", apiUrl: "https://m", token: "u", keyed: true };

describe("useKeptList", () => {
  it("keeps each applied list as the text it was read from, and forgets it at sign-out", () => {
    const { log, store } = notingStore();
    const { result } = renderHook(() => useKeptList(store));
    // The text as the server's answer had it, spacing and all: it is not encoded again.
    result.current.applied(account, [peer("a")], '[ {"id": "a"} ]');
    result.current.applied(other, [], "[]");
    result.current.signedOut(account);
    expect(log).toEqual(['save first 1 [ {"id": "a"} ]', "save 2 0 []", "forget first"]);
  });
});
