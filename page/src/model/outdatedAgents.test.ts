import { describe, expect, it } from "vitest";
import { peer } from "../testing/peers";
import { agentDetail, olderAgentCount, olderAgentsText } from "./outdatedAgents";

const running = (id: string, version: string | null) => peer(id, { version });

describe("agentDetail", () => {
  const newest = [0, 30, 2];
  it.each<[string, string | null, string | null]>([
    ["behind", "0.28.1", "0.28.1 · newest here 0.30.2"],
    ["behind by a missing part", "v0.30", "v0.30 · newest here 0.30.2"],
    ["the newest", "0.30.2", "0.30.2"],
    ["the same with a missing part", "v0.30.2.0", "v0.30.2.0"],
    ["a pre-release is not said to be behind", "0.28.0-rc1", "0.28.0-rc1"],
    ["no version", null, null],
  ])("%s", (_, version, expected) => {
    expect(agentDetail(running("a", version), newest)).toBe(expected);
  });

  it("without a newest version, the version alone", () => {
    expect(agentDetail(running("a", "0.28.1"), null)).toBe("0.28.1");
  });
});

describe("olderAgentCount", () => {
  it.each<[string, [string, string | null][], number]>([
    [
      "none behind",
      [
        ["a", "0.30.2"],
        ["b", "v0.30.2"],
      ],
      0,
    ],
    [
      "behind counted, unknown and test builds not",
      [
        ["a", "0.30.2"],
        ["b", "0.28.1"],
        ["c", null],
        ["d", "1.0-beta"],
        ["e", "0.29"],
      ],
      2,
    ],
    [
      "an id seen twice counts once, by its first record",
      [
        ["a", "0.30.2"],
        ["b", "0.28.1"],
        ["b", "0.28.1"],
        ["a", "0.1"],
      ],
      1,
    ],
  ])("%s", (_, given, expected) => {
    expect(olderAgentCount(given.map(([id, version]) => running(id, version)))).toBe(expected);
  });
});

describe("olderAgentsText", () => {
  it.each([
    [0, null],
    [1, "1 peer runs an older agent"],
    [4, "4 peers run an older agent"],
  ])("%i", (count, expected) => {
    expect(olderAgentsText(count)).toBe(expected);
  });
});
