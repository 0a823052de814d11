import { act, renderHook } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import type { Account } from "../model/accounts";
import { createManualClock } from "../model/clock";
import type { Peer } from "../model/types";
import { invokeForText } from "../native/bridge";
import { getServerName } from "../native/commands";
import { peer } from "../testing/peers";
import { REFRESH_INTERVAL_MS, useAccountFeeds } from "./accountFeeds";
import type { useKeptList } from "./keptList";

vi.mock("../native/commands", () => ({ getServerName: vi.fn() }));
vi.mock("../native/bridge", async (original) => ({ ...(await original()), invokeForText: vi.fn() }));
const fetchPeers = vi.mocked(invokeForText);

const account: Account = { id: "1", apiUrl: "https://m", token: "t", keyed: false };
/** Long enough that taking it over from the last list runs in several slices. */
const longList = (connected: boolean): Peer[] =>
  Array.from({ length: 30000 }, (_, i) => peer(`p${i}`, { name: `peer ${i}`, connected: i % 2 === 0 && connected }));
const fetched = (peers: Peer[]) => JSON.stringify(peers);
const keptList = {
  applied: vi.fn(),
  failed: vi.fn(),
  instead: () => Promise.resolve(null),
  signedOut: vi.fn(),
} as unknown as ReturnType<typeof useKeptList>;

describe("useAccountFeeds", () => {
  it("drops an answer still being taken over when a newer one was applied meanwhile", async () => {
    vi.mocked(getServerName).mockResolvedValue("Mesh");
    const onApplied = vi.fn();
    const { result } = renderHook(() => useAccountFeeds({ keptList, isLive: () => true, onApplied }));
    act(() => result.current.open(account));
    fetchPeers.mockResolvedValueOnce(fetched(longList(true)));
    await act(() => result.current.refresh(account));

    const newest = [peer("only")];
    fetchPeers.mockResolvedValueOnce(fetched(longList(false))).mockResolvedValueOnce(fetched(newest));
    await act(async () => {
      await Promise.all([result.current.refresh(account), result.current.refresh(account)]);
    });

    expect(result.current.feeds.get(account.id)?.peers).toEqual(newest);
    expect(onApplied).toHaveBeenCalledTimes(2);
    expect(onApplied.mock.lastCall?.[1]).toEqual(newest);
  });

  it("refreshes every account on the timer at once when asked, and their periods go on as they were", async () => {
    vi.mocked(getServerName).mockResolvedValue("Mesh");
    fetchPeers.mockReset().mockResolvedValue(fetched([peer("a")]));
    const clock = createManualClock(Date.UTC(2026, 4, 9, 10, 0));
    const other: Account = { id: "2", apiUrl: "https://n", token: "u", keyed: false };
    const shelved: Account = { id: "3", apiUrl: "https://o", token: "v", keyed: false };
    const { result } = renderHook(() => useAccountFeeds({ keptList, isLive: () => true, onApplied: () => {}, clock }));
    act(() => [account, other, shelved].forEach((each) => result.current.open(each)));
    const urls = () => fetchPeers.mock.calls.map(([, args]) => (args as { apiUrl: string }).apiUrl);
    await act(async () => result.current.run([account, other], null));
    expect(urls()).toEqual(["https://m", "https://n"]);

    await act(async () => clock.advance(10000));
    await act(async () => result.current.refreshAll());
    // The account off the timer is not asked.
    expect(urls()).toEqual(["https://m", "https://n", "https://m", "https://n"]);
    await act(async () => clock.advance(REFRESH_INTERVAL_MS - 10000 - 1));
    expect(urls()).toHaveLength(4);
    await act(async () => clock.advance(1));
    expect(urls()).toHaveLength(6);
  });

  it("keeps each applied answer's own text at the clock's time, and nothing for a failed refresh", async () => {
    vi.mocked(getServerName).mockResolvedValue("Mesh");
    const clock = createManualClock(Date.UTC(2026, 4, 9, 10, 0));
    const applied = vi.fn();
    const onApplied = vi.fn();
    const { result } = renderHook(() =>
      useAccountFeeds({ keptList: { ...keptList, applied }, isLive: () => true, onApplied, clock }),
    );
    act(() => result.current.open(account));
    const text = ' [{"id":"a","name":"a","connected":true,"groups":[]}] ';
    fetchPeers.mockReset().mockResolvedValueOnce(text).mockRejectedValueOnce(new Error("timed out"));
    await act(() => result.current.refresh(account));
    clock.set(Date.UTC(2026, 4, 9, 10, 1));
    await act(() => result.current.refresh(account));
    expect(applied.mock.calls).toEqual([[account, text, Date.UTC(2026, 4, 9, 10, 0)]]);
    expect(onApplied.mock.calls.map((call) => call[3])).toEqual([Date.UTC(2026, 4, 9, 10, 0)]);
  });
});
