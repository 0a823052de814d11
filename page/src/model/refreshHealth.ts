// How an account's refreshes fare, beyond the banner's text: whether its
// token was rejected or its server is out of reach, what the tray is told of
// it, and when the list on screen is old enough to say how old.

import type { FailureKind } from "./failureKind";
import type { TimePlace } from "./relativeTime";
import { timeOfDay } from "./timeOfDay";

/** A failure that the screen or the tray acts on. */
export type RefreshProblem = "rejected" | "unreachable";

/** A rejected token or a server out of reach; null for any other failure, which the banner names. */
export function refreshProblemOf(failure: FailureKind): RefreshProblem | null {
  return failure.kind === "other" ? null : failure.kind;
}

/** What the tray is told: the kind, and for "unreachable" since when, as `timeOfDay` writes it. */
export interface TrayHealth {
  health: "none" | "rejected" | "unreachable";
  since: string;
}

export const HEALTHY: TrayHealth = { health: "none", since: "" };

/** The tray's health for an account whose last refresh had `problem`, failing since `failingSince`. */
export function trayHealth(
  problem: RefreshProblem | null,
  failingSince: Date | null,
  place: TimePlace = {},
): TrayHealth {
  if (problem === "rejected") return { health: "rejected", since: "" };
  if (problem === "unreachable" && failingSince)
    return { health: "unreachable", since: timeOfDay(failingSince, place) };
  return HEALTHY;
}

export function sameTrayHealth(a: TrayHealth, b: TrayHealth): boolean {
  return a.health === b.health && a.since === b.since;
}

/** From this many failed refreshes in a row on, the list of this run says how old it is. */
export const FAILURES_BEFORE_AGE_LINE = 2;

export interface ListTimes {
  /** While the list is the one kept from an earlier run: when it was kept. */
  keptFrom: Date | null;
  /** When this run's last successful refresh ended. */
  lastRefreshedAt: Date | null;
  /** Whether this run has had an answer for the account: `lastRefreshedAt` may be carried from before a sign-out. */
  answered: boolean;
  failedInRow: number;
}

/**
 * When the list on screen is from, while its age is worth a line: the kept
 * list's time always, this run's list from the second failed refresh in a
 * row (one failure alone is a hiccup). Null otherwise.
 */
export function listAgeFrom(times: ListTimes): Date | null {
  if (times.keptFrom) return times.keptFrom;
  if (times.answered && times.failedInRow >= FAILURES_BEFORE_AGE_LINE) return times.lastRefreshedAt;
  return null;
}
