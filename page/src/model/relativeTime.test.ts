import { describe, expect, it } from "vitest";
import { relativeTime, timeWithDistance } from "./relativeTime";

const NOW = Date.parse("2024-05-12T12:00:00Z");
const s = 1000;
const min = 60 * s;
const h = 60 * min;
const d = 24 * h;

describe("relativeTime", () => {
  it.each([
    { name: "same moment", ago: 0, text: "just now" },
    { name: "under a minute", ago: 59 * s, text: "just now" },
    { name: "one minute", ago: min, text: "1 min ago" },
    { name: "rounds down within the unit", ago: 3 * h + 59 * min, text: "3 h ago" },
    { name: "one day", ago: d, text: "1 d ago" },
    { name: "29 days", ago: 29 * d + 23 * h, text: "29 d ago" },
    { name: "months", ago: 95 * d, text: "3 mo ago" },
    { name: "years", ago: 800 * d, text: "2 y ago" },
    { name: "slightly ahead", ago: -30 * s, text: "just now" },
    { name: "ahead of the clock", ago: -2 * h, text: "in 2 h" },
  ])("$name", ({ ago, text }) => {
    expect(relativeTime(NOW - ago, NOW)).toBe(text);
  });
});

describe("timeWithDistance", () => {
  it.each([
    { name: "ISO time", text: "2024-05-12T09:00:00Z", shown: "2024-05-12T09:00:00Z (3 h ago)" },
    { name: "ISO time with fraction", text: "2024-05-12T11:54:30.579Z", shown: "2024-05-12T11:54:30.579Z (5 min ago)" },
    { name: "not a time", text: "yesterday-ish", shown: "yesterday-ish" },
    { name: "empty text", text: "", shown: "" },
  ])("$name", ({ text, shown }) => {
    expect(timeWithDistance(text, NOW)).toBe(shown);
  });
});
