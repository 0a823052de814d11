import { describe, expect, it } from "vitest";
import { keptListLine } from "./keptListAge";

const place = { locale: "en-GB", timeZone: "UTC" };
const at = (iso: string) => Date.parse(iso);

describe("keptListLine", () => {
  it.each([
    ["12 minutes old", "2024-05-06T10:42:00Z", "2024-05-06T10:54:30Z", "List from 10:42, 12 minutes ago"],
    ["under a minute old", "2024-05-06T10:42:00Z", "2024-05-06T10:42:40Z", "List from 10:42, just now"],
    ["from yesterday, under a day old", "2024-05-05T23:50:00Z", "2024-05-06T08:00:00Z", "List from 23:50, 8 hours ago"],
    ["over a day old", "2024-05-04T10:42:00Z", "2024-05-06T10:54:00Z", "List from 4 May 2024, 10:42, 2 days ago"],
    // A clock set back after the list was saved: a little ahead is a clock
    // a little fast; further ahead, no "in 59 minutes", the date and time.
    ["30 s ahead", "2024-05-06T10:42:30Z", "2024-05-06T10:42:00Z", "List from 10:42, just now"],
    ["2 minutes ahead", "2024-05-06T10:44:00Z", "2024-05-06T10:42:00Z", "List from 10:44, just now"],
    ["2 minutes and a second ahead", "2024-05-06T10:44:01Z", "2024-05-06T10:42:00Z", "List from 6 May 2024, 10:44"],
    ["an hour ahead", "2024-05-06T11:42:00Z", "2024-05-06T10:42:00Z", "List from 6 May 2024, 11:42"],
    ["a day ahead", "2024-05-07T10:42:00Z", "2024-05-06T10:42:00Z", "List from 7 May 2024, 10:42"],
  ])("%s", (_, saved, now, expected) => {
    expect(keptListLine(at(saved), at(now), place)).toBe(expected);
  });
});
