import { act, renderHook } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import type { Account } from "../model/accounts";
import type { Peer } from "../model/types";
import { invokeForText } from "../native/bridge";
import { getServerName } from "../native/commands";
import { peer } from "../testing/peers";
import { useAccountFeeds } from "./accountFeeds";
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
});
