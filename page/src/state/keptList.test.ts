import { renderHook } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import type { Account } from "../model/accounts";
import type { KeptListStore } from "../native/keptList";
import { useKeptList } from "./keptList";

/** A store that notes what reaches it. */
function notingStore() {
  const log: string[] = [];
  const store: KeptListStore = {
    save: (place, text) => void log.push(`save ${place.account || "first"} ${text}`),
    retry: (place) => void log.push(`retry ${place.account || "first"}`),
    load: () => Promise.resolve(null),
    forget: (place) => void log.push(`forget ${place.account || "first"}`),
  };
  return { log, store };
}

const account: Account = { id: "1", apiUrl: "https://m", token: "t", keyed: false };
const other: Account = { id: "2", apiUrl: "https://m", token: "u", keyed: true };

describe("useKeptList", () => {
  it("keeps each applied answer at its account's place, and forgets it at sign-out", () => {
    const { log, store } = notingStore();
    const { result } = renderHook(() => useKeptList(store));
    result.current.applied(account, "7");
    result.current.applied(other, "8");
    result.current.failed(other);
    result.current.signedOut(account);
    expect(log).toEqual(["save first 7", "save 2 8", "retry 2", "forget first"]);
  });
});
