import { describe, expect, it } from "vitest";
import { peer } from "../testing/peers";
import { newestAgentFinder } from "./newestAgent";

describe("newestAgentFinder", () => {
  const work = [peer("a", { version: "0.28.1" }), peer("b", { version: "0.30.2" })];
  const home = [peer("a", { version: "1.2" })];
  const find = newestAgentFinder(() => [work, home]);

  it.each([
    ["a peer of the first list", work[0], [0, 30, 2]],
    ["a peer of the second, by its record, not its id", home[0], [1, 2]],
    ["a peer of no list", peer("a", { version: "0.1" }), null],
  ])("%s", (_, subject, expected) => {
    expect(find(subject)).toEqual(expected);
  });
});
