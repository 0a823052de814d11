import { renderHook } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import type { Account } from "../model/accounts";
import type { KeptListStore } from "../native/keptList";
import { useKeptList } from "./keptList";

/** A store that notes what reaches it. */
function notingStore() {
  const log: string[] = [];
  const store: KeptListStore = {
    save: (place, text, at) => {
      log.push(`save ${place.account || "first"} ${text} at ${at}`);
      return Promise.resolve(text !== "lost");
    },
    retry: (place) => void log.push(`retry ${place.account || "first"}`),
    load: () => Promise.resolve(null),
    forget: (place) => void log.push(`forget ${place.account || "first"}`),
  };
  return { log, store };
}

const account: Account = { id: "1", apiUrl: "https://m", token: "t", keyed: false };
const other: Account = { id: "2", apiUrl: "https://m", token: "u", keyed: true };

describe("useKeptList", () => {
  it("keeps each applied answer at its account's place, tells of those that landed, and forgets it at sign-out", async () => {
    const { log, store } = notingStore();
    const kept: string[] = [];
    const { result } = renderHook(() => useKeptList(store, (account) => kept.push(account.id)));
    result.current.applied(account, "7", 1000);
    result.current.applied(other, "lost", 2000);
    result.current.failed(other);
    result.current.signedOut(account);
    await Promise.resolve();
    expect(log).toEqual(["save first 7 at 1000", "save 2 lost at 2000", "retry 2", "forget first"]);
    expect(kept).toEqual(["1"]);
  });
});
