import { describe, expect, it, vi } from "vitest";
import { group, peer } from "../testing/peers";
import { runAtOnce, type Steps } from "../model/steps";
import type { PeerGroup } from "../model/types";
import { createPeerFetcher, peersOfAnswerSteps } from "./peerChanges";

const a = peer("a");
const b = peer("b");
const c = peer("c");
const held = { answer: "1", peers: [a, b, c] };
const peersOfAnswer = (...args: Parameters<typeof peersOfAnswerSteps>) => runAtOnce(peersOfAnswerSteps(...args));

describe("peersOfAnswer", () => {
  it("takes runs of the base's very records and the records sent", () => {
    const changed = { ...b, name: "b2" };
    const peers = peersOfAnswer({ answer: "2", base: "1", peers: [[2, 1], changed, [0, 1]] }, held);
    expect(peers).toEqual([c, changed, a]);
    expect(peers[0]).toBe(c);
    expect(peers[2]).toBe(a);
    expect(peersOfAnswer({ answer: "2", base: null, peers: [a] }, held)).toEqual([a]);
  });

  it("takes a record seen at another time as the base's record with that time", () => {
    const peers = peersOfAnswer(
      {
        answer: "2",
        base: "1",
        peers: [
          [0, 1],
          [1, { last_seen: "2026-12-17T10:00:00Z" }],
          [2, { last_seen: null }],
        ],
      },
      {
        answer: "1",
        peers: [a, { ...b, last_seen: "2026-12-01T00:00:00Z" }, { ...c, last_seen: "2026-12-01T00:00:00Z" }],
      },
    );
    expect(peers).toEqual([a, { ...b, last_seen: "2026-12-17T10:00:00Z" }, { ...c, last_seen: null }]);
  });

  it("makes the records sent share one object for each group that agrees in id, name and count", () => {
    const sent = [
      peer("p1", { groups: [group("g1", "Office"), group("g2", "Lab")] }),
      peer("p2", { groups: [group("g1", "Office"), { ...group("g2", "Lab"), peers_count: 3 }] }),
      peer("p3", { groups: [group("g2", "Lab"), group("g1", "Home")] }),
    ];
    const asSent = structuredClone(sent);
    const groups = new Map<string, PeerGroup>();
    const peers = peersOfAnswer({ answer: "1", base: null, peers: sent }, undefined, groups);
    expect(peers).toEqual(asSent);
    const [p1, p2, p3] = peers;
    expect(p2.groups[0]).toBe(p1.groups[0]);
    expect(p3.groups[0]).toBe(p1.groups[1]);
    // Another count or another name under the same id stays a group of its own.
    expect(p2.groups[1]).not.toBe(p1.groups[1]);
    expect(p3.groups[1]).not.toBe(p1.groups[0]);

    // A record sent again takes the groups the answer before gave out, where alike.
    const sentAgain = peer("p1", { groups: [group("g1", "Office"), group("g2", "Renamed")] });
    const [p1Again] = peersOfAnswer(
      { answer: "2", base: "1", peers: [sentAgain, [1, 2]] },
      { answer: "1", peers, groups },
    );
    expect(p1Again.groups[0]).toBe(p1.groups[0]);
    expect(p1Again.groups[1]).toEqual(group("g2", "Renamed"));
  });

  it("hands back the base's very list when nothing changed, and passes its groups on", () => {
    const groups = new Map([["g1", group("g1", "Office")]]);
    const kept = new Map<string, PeerGroup>();
    expect(peersOfAnswer({ answer: "2", base: "1", peers: [[0, 3]] }, { ...held, groups }, kept)).toBe(held.peers);
    expect(kept).toEqual(groups);
    expect(kept.get("g1")).toBe(groups.get("g1"));
    // The same records, but not all of them in one run from the first: a list of its own.
    const split = peersOfAnswer(
      {
        answer: "2",
        base: "1",
        peers: [
          [0, 2],
          [2, 1],
        ],
      },
      held,
    );
    expect(split).not.toBe(held.peers);
    expect(split).toEqual(held.peers);
  });

  it.each([
    ["a base it does not hold", { answer: "2", base: "0", peers: [[0, 1]] }, held],
    ["a base where none is held", { answer: "2", base: "1", peers: [] }, undefined],
    ["a run past the end", { answer: "2", base: "1", peers: [[2, 2]] }, held],
    ["an empty run", { answer: "2", base: "1", peers: [[0, 0]] }, held],
    ["a run from before the start", { answer: "2", base: "1", peers: [[-1, 1]] }, held],
    ["a run of fractions", { answer: "2", base: "1", peers: [[0.5, 1]] }, held],
    ["a time for a record past the end", { answer: "2", base: "1", peers: [[3, { last_seen: null }]] }, held],
    ["a time that is no text", { answer: "2", base: "1", peers: [[0, { last_seen: 5 }]] }, held],
    ["a change of another field", { answer: "2", base: "1", peers: [[0, { last_seen: null, name: "x" }]] }, held],
    ["a change of nothing", { answer: "2", base: "1", peers: [[0, null]] }, held],
    ["no answer id", { base: null, peers: [] }, held],
    ["no records", { answer: "2", base: null }, held],
  ])("refuses %s", (_, reply, base) => {
    expect(() => peersOfAnswer(reply as never, base)).toThrow("The peer list could not be read");
  });
});

describe("createPeerFetcher", () => {
  it("asks each sign-in for the changes since its last answer", async () => {
    const answers = [
      { answer: "1", base: null, peers: [a, b] },
      { answer: "2", base: "1", peers: [[1, 1], c] },
      { answer: "3", base: null, peers: [a] },
    ];
    const invokeText = vi.fn(async () => JSON.stringify(answers.shift()));
    const fetchPeers = createPeerFetcher(invokeText);
    const account = { apiUrl: "https://m", token: "t" };

    const first = await fetchPeers(account);
    const second = await fetchPeers(account);
    expect(second).toEqual({ peers: [b, c], answer: "2" });
    expect(second.peers[0]).toBe(first.peers[1]);
    // A new sign-in with the same credentials starts afresh.
    await fetchPeers({ ...account });
    expect(invokeText.mock.calls.map((call) => (call as unknown[])[1])).toEqual([
      { apiUrl: "https://m", token: "t", since: "" },
      { apiUrl: "https://m", token: "t", since: "1" },
      { apiUrl: "https://m", token: "t", since: "" },
    ]);
  });

  it("turns a long answer into records through the runner it is given, with pauses", async () => {
    const seen = Array.from({ length: 3000 }, (_, i) => [i % 3, { last_seen: `2026-12-17T10:00:0${i % 10}Z` }]);
    const invokeText = vi
      .fn()
      .mockResolvedValueOnce(JSON.stringify({ answer: "1", base: null, peers: [a, b, c] }))
      .mockResolvedValueOnce(JSON.stringify({ answer: "2", base: "1", peers: seen }));
    let pauses = 0;
    const runSteps = <T>(steps: Steps<T>): T => {
      for (;;) {
        const step = steps.next();
        if (step.done) return step.value;
        pauses++;
      }
    };
    const fetchPeers = createPeerFetcher(invokeText, runSteps);
    const account = { apiUrl: "https://m", token: "t" };
    await fetchPeers(account);
    pauses = 0;
    const { peers } = await fetchPeers(account);
    expect(peers).toHaveLength(3000);
    expect(peers[2999]).toEqual({ ...c, last_seen: "2026-12-17T10:00:09Z" });
    expect(pauses).toBeGreaterThan(2);
  });

  it("keeps building on the last answer read when a fetch fails", async () => {
    const invokeText = vi
      .fn()
      .mockResolvedValueOnce(JSON.stringify({ answer: "1", base: null, peers: [a] }))
      .mockRejectedValueOnce(new Error("timeout"))
      .mockResolvedValueOnce(JSON.stringify({ answer: "2", base: "1", peers: [[0, 1]] }));
    const fetchPeers = createPeerFetcher(invokeText);
    const account = { apiUrl: "https://m", token: "t" };
    await fetchPeers(account);
    await expect(fetchPeers(account)).rejects.toThrow("timeout");
    expect((await fetchPeers(account)).peers[0]).toEqual(a);
    expect(invokeText.mock.lastCall?.[1]).toEqual({ apiUrl: "https://m", token: "t", since: "1" });
  });
});
