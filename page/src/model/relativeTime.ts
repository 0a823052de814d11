// Times as the peer details show them: the age alone while it is recent
// ("just now", "5 minutes ago"), otherwise the date and time in the user's
// locale and time zone with the age ("9 May 2024, 10:56 · 2 years ago").

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const MONTH = 30 * DAY;
const YEAR = 365 * DAY;

/** Below this distance from now a time reads as its age alone. */
export const AGE_ALONE_BELOW_MS = DAY;

/** How far ahead of now a time still reads "just now": a clock a little fast, here or on the server. */
export const AHEAD_JUST_NOW_MS = 2 * MINUTE;

// Largest unit first; each is used once the distance reaches it.
const UNITS: readonly [number, Intl.RelativeTimeFormatUnit][] = [
  [YEAR, "year"],
  [MONTH, "month"],
  [DAY, "day"],
  [HOUR, "hour"],
  [MINUTE, "minute"],
];

// The age is in the page's own language, English, like every other word of
// it; the date and time follow the user's locale.
const AGE = new Intl.RelativeTimeFormat("en", { numeric: "always" });

/**
 * How long ago `then` was at `now` (both in milliseconds since the epoch),
 * rounded down to whole units: 3 h 59 min is "3 hours ago"; under a minute
 * is "just now", and so is a time up to AHEAD_JUST_NOW_MS ahead. A time
 * further ahead has no age (null): a clock set wrong makes "in 59 minutes"
 * of a list just fetched, so the caller shows the date and time instead.
 */
export function relativeTime(then: number, now: number): string | null {
  if (then - now > AHEAD_JUST_NOW_MS) return null;
  const ago = now - then;
  for (const [size, unit] of UNITS) {
    if (ago >= size) return AGE.format(-Math.floor(ago / size), unit);
  }
  return "just now";
}

/** The day, month, year and time of day of `time`, in `place`. */
export function dateAndTime(time: number, place: TimePlace = {}): string {
  return new Intl.DateTimeFormat(place.locale, {
    dateStyle: "medium",
    timeStyle: "short",
    timeZone: place.timeZone,
  }).format(time);
}

/** Where a time is shown; left out, the user's own locale and time zone. */
export interface TimePlace {
  locale?: string;
  timeZone?: string;
}

/**
 * A time as the server sent it, made readable against `now`: its age while
 * under a day old, otherwise its day, month, year and time of day with the
 * age after " · ", and the date and time alone for a time with no age (see
 * relativeTime). A text that is no time stays as it is.
 */
export function readableTime(text: string, now: number, place: TimePlace = {}): string {
  const then = Date.parse(text);
  if (Number.isNaN(then)) return text;
  const age = relativeTime(then, now);
  if (age === null) return dateAndTime(then, place);
  if (now - then < AGE_ALONE_BELOW_MS) return age;
  return `${dateAndTime(then, place)} · ${age}`;
}
