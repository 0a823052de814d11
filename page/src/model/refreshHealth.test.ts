import { describe, expect, it } from "vitest";
import { failureKindFromText } from "./failureKind";
import { HEALTHY, listAgeFrom, type ListTimes, refreshProblemOf, trayHealth } from "./refreshHealth";

describe("refreshProblemOf", () => {
  it.each<[string, string, ReturnType<typeof refreshProblemOf>]>([
    ["a rejected token", "Velmora API error (403 Forbidden): 403 Forbidden", "rejected"],
    ["a 5xx", "Velmora API error (502 Bad Gateway): 502 Bad Gateway", "unreachable"],
    ["no answer at all", "error sending request for url (https://m/api/peers)", "unreachable"],
    ["another status: the banner says what it is", "Velmora API error (404 Not Found): 404 Not Found", null],
    ["a body that is no list", "Failed to parse peers JSON: expected value at line 1 column 1", null],
  ])("%s", (_, text, problem) => {
    expect(refreshProblemOf(failureKindFromText(text))).toBe(problem);
  });
});

describe("the tray's health", () => {
  const at = new Date(Date.UTC(2024, 4, 6, 9, 5, 30));

  // Written as the age line and the account menu write a time.
  it.each<[string, Parameters<typeof trayHealth>[0], Date | null, ReturnType<typeof trayHealth>]>([
    ["a healthy account", null, null, HEALTHY],
    ["a rejected token carries no time", "rejected", at, { health: "rejected", since: "" }],
    [
      "a server out of reach, since its first failure in a row",
      "unreachable",
      at,
      { health: "unreachable", since: "9.05" },
    ],
    ["another failure leaves the tray as it is", null, at, HEALTHY],
  ])("%s", (_, problem, since, health) => {
    expect(trayHealth(problem, since, { locale: "fi-FI", timeZone: "UTC" })).toEqual(health);
  });
});

describe("when the list shown says its age", () => {
  const refreshed = new Date(2024, 4, 6, 10, 42);
  const kept = new Date(2024, 4, 5, 18, 0);
  const times = (change: Partial<ListTimes>): ListTimes => ({
    keptFrom: null,
    lastRefreshedAt: refreshed,
    answered: true,
    failedInRow: 0,
    ...change,
  });

  it.each<[string, Partial<ListTimes>, Date | null]>([
    ["refreshes succeed", {}, null],
    ["one failure alone", { failedInRow: 1 }, null],
    ["the second failure in a row: this run's list", { failedInRow: 2 }, refreshed],
    ["and after that", { failedInRow: 7 }, refreshed],
    ["the kept list, from the first failure on", { keptFrom: kept, failedInRow: 1, answered: false }, kept],
    // A sign-out carries the time of the last refresh to the next sign-in, not its list.
    ["no answer in this run yet", { answered: false, failedInRow: 3 }, null],
  ])("%s", (_, change, from) => {
    expect(listAgeFrom(times(change))).toBe(from);
  });
});
