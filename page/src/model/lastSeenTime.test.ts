import { describe, expect, it } from "vitest";
import { readLastSeen } from "./lastSeenTime";

const NOW = Date.UTC(2026, 0, 10, 12, 0, 0);

describe("readLastSeen", () => {
  it.each([
    ["2026-01-10T10:00:00Z", Date.UTC(2026, 0, 10, 10)],
    ["2026-01-10t10:00:00z", Date.UTC(2026, 0, 10, 10)],
    ["2026-01-10 10:00:00.250Z", Date.UTC(2026, 0, 10, 10, 0, 0, 250)],
    ["2026-01-10T12:00:00+02:00", Date.UTC(2026, 0, 10, 10)],
    ["2026-01-09T23:30:00-01:30", Date.UTC(2026, 0, 10, 1)],
    ["2016-12-31T23:59:60Z", Date.UTC(2016, 11, 31, 23, 59, 59)],
    ["2000-01-01T00:00:00Z", Date.UTC(2000, 0, 1)],
    ["2026-01-10T12:00:00Z", NOW],
    // No offset, not a time, out of range, before 2000, after now.
    ["2026-01-10T10:00:00", null],
    ["2026-01-10", null],
    ["yesterday", null],
    ["", null],
    [null, null],
    ["2026-02-29T10:00:00Z", null],
    ["2026-13-01T10:00:00Z", null],
    ["2026-01-10T24:00:00Z", null],
    ["2026-01-10T10:00:00+24:00", null],
    ["1999-12-31T23:59:59Z", null],
    ["0001-01-01T00:00:00Z", null],
    ["2026-01-10T12:00:01Z", null],
    ["2026-01-10T10:00:00+0200", null],
  ])("%j reads as %j", (text, time) => {
    expect(readLastSeen(text, NOW)).toBe(time);
  });
});
