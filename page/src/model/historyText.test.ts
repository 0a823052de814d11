import { describe, expect, it } from "vitest";
import {
  barLabel,
  barPieces,
  dayHeading,
  daysBefore,
  eventText,
  historySinceLine,
  sinceLine,
  type Stretch,
} from "./historyText";

const berlin = { locale: "en-GB", timeZone: "Europe/Berlin" };
// 16:03 in Berlin on Thursday 9 May 2024.
const NOW = Date.parse("2024-05-09T14:03:00Z");

describe("daysBefore and dayHeading", () => {
  it.each([
    ["earlier the same day", "2024-05-08T22:30:00Z", 0, "Today"],
    ["just before local midnight", "2024-05-08T21:59:00Z", 1, "Yesterday"],
    ["the day before", "2024-05-08T06:15:00Z", 1, "Yesterday"],
    ["two days before", "2024-05-07T12:00:00Z", 2, "7 May 2024"],
    ["a year before", "2023-05-09T12:00:00Z", 366, "9 May 2023"],
  ])("%s", (_, at, days, heading) => {
    expect(daysBefore(Date.parse(at), NOW, berlin)).toBe(days);
    expect(dayHeading(Date.parse(at), NOW, berlin)).toBe(heading);
  });

  it("counts calendar days across a change of the clocks", () => {
    // 31 March 2024 had 23 hours in Berlin.
    const now = Date.parse("2024-04-01T00:30:00+02:00");
    expect(daysBefore(Date.parse("2024-03-31T00:30:00+01:00"), now, berlin)).toBe(1);
    expect(daysBefore(Date.parse("2024-03-30T23:59:00+01:00"), now, berlin)).toBe(2);
  });
});

describe("sinceLine", () => {
  it.each<[string, "connected" | "offline" | null, string | null, boolean, string | null]>([
    ["connected today", "connected", "2024-05-09T08:42:00Z", false, "Connected since 10:42"],
    ["offline since yesterday", "offline", "2024-05-08T06:15:00Z", false, "Offline since yesterday 8:15"],
    ["offline since an older day", "offline", "2024-05-03T06:15:00Z", false, "Offline since 3 May 2024 8:15"],
    ["no change seen: the first sight stands in", "offline", "2024-05-09T07:00:00Z", true, "Offline since before 9:00"],
    [
      "no change seen since yesterday",
      "connected",
      "2024-05-08T07:00:00Z",
      true,
      "Connected since before yesterday 9:00",
    ],
    ["no state", null, "2024-05-09T07:00:00Z", false, null],
    ["no time", "offline", null, false, null],
  ])("%s", (_, state, since, before, line) => {
    expect(sinceLine(state, since === null ? null : Date.parse(since), before, NOW, berlin)).toBe(line);
  });

  it("says since when the history reaches back, when its oldest part was dropped", () => {
    expect(historySinceLine(Date.parse("2024-04-12T10:00:00Z"), berlin)).toBe("History since 12 Apr 2024");
    expect(historySinceLine(null, berlin)).toBeNull();
  });
});

describe("barLabel", () => {
  it.each<[string, "day" | "week", number | null, number, string]>([
    ["a share and disconnects", "day", 0.925, 3, "Last 24 hours: connected 92 % of the time observed, 3 disconnects"],
    ["one disconnect", "week", 0.5, 1, "Last 7 days: connected 50 % of the time observed, 1 disconnect"],
    [
      "down for a moment is not 100 %",
      "day",
      0.9999,
      1,
      "Last 24 hours: connected 99 % of the time observed, 1 disconnect",
    ],
    ["always up", "day", 1, 0, "Last 24 hours: connected 100 % of the time observed, 0 disconnects"],
    ["nothing observed", "week", null, 0, "Last 7 days: not observed"],
    [
      "a share out of range is held in it",
      "day",
      1.7,
      0,
      "Last 24 hours: connected 100 % of the time observed, 0 disconnects",
    ],
  ])("%s", (_, range, share, disconnects, label) => {
    expect(barLabel(range, share, disconnects)).toBe(label);
  });
});

describe("barPieces", () => {
  const s = (from: number, to: number, state: Stretch["state"]): Stretch => ({ from, to, state });
  it.each<[string, Stretch[], [number, number, string][]]>([
    ["nothing recorded reads as not observed", [], [[0, 10, "unobserved"]]],
    [
      "stretches on slot bounds",
      [s(0, 30, "connected"), s(30, 50, "offline"), s(50, 100, "unobserved")],
      [
        [0, 3, "connected"],
        [3, 2, "offline"],
        [5, 5, "unobserved"],
      ],
    ],
    [
      "a slot with any offline time is offline, so a short disconnect shows",
      [s(0, 52, "connected"), s(52, 53, "offline"), s(53, 100, "connected")],
      [
        [0, 5, "connected"],
        [5, 1, "offline"],
        [6, 4, "connected"],
      ],
    ],
    [
      "a slot with any connected time and no offline time is connected",
      [s(0, 10, "unobserved"), s(19, 20, "connected")],
      [
        [0, 1, "unobserved"],
        [1, 1, "connected"],
        [2, 8, "unobserved"],
      ],
    ],
    ["stretches beyond the range are clipped", [s(-50, 200, "offline")], [[0, 10, "offline"]]],
    [
      "a gap between stretches is not observed",
      [s(0, 20, "connected"), s(60, 100, "connected")],
      [
        [0, 2, "connected"],
        [2, 4, "unobserved"],
        [6, 4, "connected"],
      ],
    ],
  ])("%s", (_, stretches, pieces) => {
    expect(barPieces(stretches, 0, 100, 10).map((p) => [p.start, p.width, p.state])).toEqual(pieces);
  });

  it("draws a month of half-hourly flaps in at most its slots", () => {
    const stretches: Stretch[] = [];
    for (let t = 0; t < 30 * 48; t++) stretches.push(s(t * 30, t * 30 + 30, t % 2 ? "offline" : "connected"));
    const pieces = barPieces(stretches, 0, 30 * 48 * 30);
    expect(pieces.length).toBeLessThanOrEqual(192);
    expect(pieces.reduce((sum, p) => sum + p.width, 0)).toBe(192);
  });

  it("draws nothing for an empty range", () => {
    expect(barPieces([s(0, 10, "connected")], 10, 10)).toEqual([]);
  });
});

describe("eventText", () => {
  it.each<[string, "joined" | "removed" | "connected" | "disconnected", string]>([
    ["db-7", "disconnected", "\u2068db-7\u2069 disconnected"],
    ["ci-12", "joined", "\u2068ci-12\u2069 joined"],
    ["old\nvm\u202e", "removed", "\u2068old vm\u2069 removed"],
  ])("%s %s", (name, kind, text) => {
    expect(eventText(name, kind)).toBe(text);
  });
});
