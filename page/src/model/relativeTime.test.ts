import { describe, expect, it } from "vitest";
import { readableTime, relativeTime } from "./relativeTime";

const NOW = Date.parse("2024-05-12T12:00:00Z");
const s = 1000;
const min = 60 * s;
const h = 60 * min;
const d = 24 * h;

describe("relativeTime", () => {
  it.each([
    { name: "same moment", ago: 0, text: "just now" },
    { name: "under a minute", ago: 59 * s, text: "just now" },
    { name: "one minute", ago: min, text: "1 minute ago" },
    { name: "rounds down within the unit", ago: 3 * h + 59 * min, text: "3 hours ago" },
    { name: "one day", ago: d, text: "1 day ago" },
    { name: "29 days", ago: 29 * d + 23 * h, text: "29 days ago" },
    { name: "months", ago: 95 * d, text: "3 months ago" },
    { name: "years", ago: 800 * d, text: "2 years ago" },
    // A clock set back, here or on the server: up to 2 minutes ahead is a
    // clock a little fast; further ahead has no age at all.
    { name: "30 s ahead", ago: -30 * s, text: "just now" },
    { name: "2 minutes ahead", ago: -2 * min, text: "just now" },
    { name: "2 minutes and a second ahead", ago: -(2 * min + s), text: null },
    { name: "an hour ahead", ago: -h, text: null },
    { name: "a day ahead", ago: -d, text: null },
  ])("$name", ({ ago, text }) => {
    expect(relativeTime(NOW - ago, NOW)).toBe(text);
  });
});

describe("readableTime", () => {
  // NOW is 14:00 in Berlin, summer time.
  const berlin = { locale: "en-GB", timeZone: "Europe/Berlin" };
  it.each([
    { name: "under a minute: the age alone", text: "2024-05-12T11:59:01Z", shown: "just now" },
    { name: "minutes: the age alone", text: "2024-05-12T11:54:30.579Z", shown: "5 minutes ago" },
    { name: "just under a day: the age alone", text: "2024-05-11T12:00:01Z", shown: "23 hours ago" },
    {
      name: "a day: date and time with the age",
      text: "2024-05-11T12:00:00Z",
      shown: "11 May 2024, 14:00 · 1 day ago",
    },
    { name: "years", text: "2022-05-09T08:56:08.838Z", shown: "9 May 2022, 10:56 · 2 years ago" },
    { name: "an offset other than UTC", text: "2024-05-09T10:56:08+02:00", shown: "9 May 2024, 10:56 · 3 days ago" },
    {
      name: "winter time, past midnight in the zone",
      text: "2024-01-15T23:30:00Z",
      shown: "16 Jan 2024, 00:30 · 3 months ago",
    },
    {
      name: "another time zone",
      text: "2024-01-15T23:30:00Z",
      place: { locale: "en-GB", timeZone: "America/New_York" },
      shown: "15 Jan 2024, 18:30 · 3 months ago",
    },
    {
      name: "another locale",
      text: "2024-01-15T23:30:00Z",
      place: { locale: "de-DE", timeZone: "Europe/Berlin" },
      shown: "16.01.2024, 00:30 · 3 months ago",
    },
    { name: "30 s ahead: the age alone", text: "2024-05-12T12:00:30Z", shown: "just now" },
    { name: "2 minutes ahead: the age alone", text: "2024-05-12T12:02:00Z", shown: "just now" },
    {
      name: "2 minutes and a second ahead: the date and time",
      text: "2024-05-12T12:02:01Z",
      shown: "12 May 2024, 14:02",
    },
    { name: "an hour ahead: the date and time", text: "2024-05-12T13:00:00Z", shown: "12 May 2024, 15:00" },
    { name: "a day ahead: the date and time", text: "2024-05-13T12:00:00Z", shown: "13 May 2024, 14:00" },
    { name: "not a time", text: "yesterday-ish", shown: "yesterday-ish" },
    { name: "empty text", text: "", shown: "" },
  ])("$name", ({ text, place = berlin, shown }) => {
    expect(readableTime(text, NOW, place)).toBe(shown);
  });
});
