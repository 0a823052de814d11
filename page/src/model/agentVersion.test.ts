import { describe, expect, it } from "vitest";
import { compareAgentVersions, parseAgentVersion } from "./agentVersion";

describe("parseAgentVersion", () => {
  it.each([
    ["0.30.2", [0, 30, 2]],
    ["v0.28", [0, 28]],
    ["7", [7]],
    ["0.030.1", [0, 30, 1]],
    [null, null],
    ["", null],
    ["v", null],
    ["development", null],
    ["0.30.0-rc1", null],
    ["0.30.0+dev", null],
    ["0..30", null],
    ["0.30.", null],
    [" 0.30", null],
    ["V0.30", null],
    ["vv0.30", null],
    ["99999999999999999999.1", null],
  ])("%j reads as %j", (text, parts) => {
    expect(parseAgentVersion(text)).toEqual(parts);
  });
});

describe("compareAgentVersions", () => {
  it.each([
    ["0.30", "0.30.0", 0],
    ["0.30.1", "0.30", 1],
    ["0.9", "0.10", -1],
    ["1", "0.99.99", 1],
    ["0.28.1", "0.28.1", 0],
  ])("%s against %s is %i", (a, b, sign) => {
    expect(compareAgentVersions(parseAgentVersion(a)!, parseAgentVersion(b)!)).toBe(sign);
    expect(compareAgentVersions(parseAgentVersion(b)!, parseAgentVersion(a)!)).toBe(-sign || 0);
  });
});
