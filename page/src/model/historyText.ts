// How the history reads on the page: the day an event or a state change
// falls on ("Today", "Yesterday", a date), the details card's "since" line,
// the bars' labels and stretches, and an event as a notification says it.

import { displayName } from "./displayName";
import type { TimePlace } from "./relativeTime";
import { timeOfDay } from "./timeOfDay";

export type HistoryState = "connected" | "offline";
export type StretchState = HistoryState | "unobserved";

export interface Stretch {
  from: number;
  to: number;
  state: StretchState;
}

export const HOUR_MS = 60 * 60 * 1000;
export const DAY_MS = 24 * HOUR_MS;

/** The calendar day of `at` in `place`'s time zone, as [year, month, day]. */
function calendarDay(at: number, place: TimePlace): [number, number, number] {
  const parts = new Intl.DateTimeFormat("en-CA", {
    year: "numeric",
    month: "2-digit",
    day: "2-digit",
    timeZone: place.timeZone,
  }).formatToParts(at);
  const part = (type: string) => Number(parts.find((each) => each.type === type)?.value);
  return [part("year"), part("month"), part("day")];
}

/**
 * How many calendar days `at` lies before `now` in `place`'s time zone: 0
 * on the same day, 1 the day before; negative for a later day. Counted on
 * the calendar, so a day of 23 or 25 hours counts as one.
 */
export function daysBefore(at: number, now: number, place: TimePlace = {}): number {
  const [y1, m1, d1] = calendarDay(at, place);
  const [y2, m2, d2] = calendarDay(now, place);
  return Math.round((Date.UTC(y2, m2 - 1, d2) - Date.UTC(y1, m1 - 1, d1)) / DAY_MS);
}

/** The date of `at` alone, in `place`: "3 May 2024". */
function dateOnly(at: number, place: TimePlace): string {
  return new Intl.DateTimeFormat(place.locale, { dateStyle: "medium", timeZone: place.timeZone }).format(at);
}

/** A day's heading in Activity: "Today", "Yesterday", else its date. */
export function dayHeading(at: number, now: number, place: TimePlace = {}): string {
  const days = daysBefore(at, now, place);
  if (days === 0) return "Today";
  if (days === 1) return "Yesterday";
  return dateOnly(at, place);
}

/** A moment in a "since" line: "10:42" today, "yesterday 08:15", else "3 May 2024 08:15". */
export function sinceMoment(at: number, now: number, place: TimePlace = {}): string {
  const time = timeOfDay(at, place);
  const days = daysBefore(at, now, place);
  if (days === 0) return time;
  if (days === 1) return `yesterday ${time}`;
  return `${dateOnly(at, place)} ${time}`;
}

/**
 * The details card's state line: "Connected since 10:42", "Offline since
 * yesterday 08:15"; "Offline since before 09:00" when the app saw no change
 * and `since` is only the first time it saw the peer. Null without a state
 * or a time.
 */
export function sinceLine(
  state: HistoryState | null,
  since: number | null,
  sinceBefore: boolean,
  now: number,
  place: TimePlace = {},
): string | null {
  if (state === null || since === null) return null;
  const word = state === "connected" ? "Connected" : "Offline";
  return `${word} since ${sinceBefore ? "before " : ""}${sinceMoment(since, now, place)}`;
}

/** "History since 3 May 2024", for a history whose oldest part was dropped. */
export function historySinceLine(historySince: number | null, place: TimePlace = {}): string | null {
  return historySince === null ? null : `History since ${dateOnly(historySince, place)}`;
}

export type BarRange = "day" | "week";

export const BAR_RANGES: Readonly<Record<BarRange, { title: string; length: number }>> = {
  day: { title: "Last 24 hours", length: DAY_MS },
  week: { title: "Last 7 days", length: 7 * DAY_MS },
};

/**
 * A bar's label: "Last 24 hours: connected 92 % of the time observed, 3
 * disconnects"; "…: not observed" when nothing was. The share is rounded
 * down, so that a peer down for a minute does not read as 100 %.
 */
export function barLabel(range: BarRange, connectedShare: number | null, disconnects: number): string {
  const title = BAR_RANGES[range].title;
  if (connectedShare === null || !Number.isFinite(connectedShare)) return `${title}: not observed`;
  const percent = Math.floor(Math.min(1, Math.max(0, connectedShare)) * 100);
  const count = disconnects === 1 ? "1 disconnect" : `${disconnects} disconnects`;
  return `${title}: connected ${percent} % of the time observed, ${count}`;
}

/** One drawn piece of a bar: where it starts and how wide it is, in slots of the bar. */
export interface BarPiece {
  start: number;
  width: number;
  state: StretchState;
}

/** How many slots a bar is drawn in: at most this many pieces, whatever the stretches. */
export const BAR_SLOTS = 192;

/**
 * The stretches over [from, to] as at most BAR_SLOTS pieces: the range is
 * cut into equal slots and neighbours of one state join. A slot with any
 * offline time is offline, so that a disconnect shorter than a slot still
 * shows; else one with any connected time is connected; else it was not
 * observed, as is a time no stretch covers.
 */
export function barPieces(stretches: readonly Stretch[], from: number, to: number, slots = BAR_SLOTS): BarPiece[] {
  if (!(to > from) || slots < 1) return [];
  const slotLength = (to - from) / slots;
  const seen = { connected: new Uint8Array(slots), offline: new Uint8Array(slots) };
  for (const stretch of stretches) {
    if (stretch.state === "unobserved") continue;
    const start = Math.max(from, stretch.from);
    const end = Math.min(to, stretch.to);
    if (!(end > start)) continue;
    // The slot holding the stretch's last moment: one ending on a slot's bound leaves the next alone.
    const first = Math.min(slots - 1, Math.floor((start - from) / slotLength));
    const last = Math.min(slots - 1, Math.ceil((end - from) / slotLength) - 1);
    seen[stretch.state].fill(1, first, Math.max(first, last) + 1);
  }
  const pieces: BarPiece[] = [];
  for (let slot = 0; slot < slots; slot++) {
    const state: StretchState = seen.offline[slot] ? "offline" : seen.connected[slot] ? "connected" : "unobserved";
    const last = pieces[pieces.length - 1];
    if (last && last.state === state) last.width++;
    else pieces.push({ start: slot, width: 1, state });
  }
  return pieces;
}

export type HistoryEventKind = "joined" | "removed" | "connected" | "disconnected";

/**
 * An event as a notification says it: "db-7 disconnected", "ci-12 joined",
 * "old-vm removed", the name as `displayName` makes it: it comes from the server.
 */
export function eventText(name: string, kind: HistoryEventKind): string {
  return `${displayName(name)} ${kind}`;
}
