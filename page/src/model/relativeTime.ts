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
 * How far `then` lies from `now` (both in milliseconds since the epoch),
 * rounded down to whole units: 3 h 59 min is "3 hours ago". A time in the
 * future, as a server with a fast clock may report, reads "in 3 hours";
 * under a minute either way is "just now".
 */
export function relativeTime(then: number, now: number): string {
  const distance = Math.abs(now - then);
  for (const [size, unit] of UNITS) {
    if (distance >= size) {
      const count = Math.floor(distance / size);
      return AGE.format(then <= now ? -count : count, unit);
    }
  }
  return "just now";
}

/** Where a time is shown; left out, the user's own locale and time zone. */
export interface TimePlace {
  locale?: string;
  timeZone?: string;
}

/**
 * A time as the server sent it, made readable against `now`: its age while
 * under a day away, otherwise its day, month, year and time of day with the
 * age after " · ". A text that is no time stays as it is.
 */
export function readableTime(text: string, now: number, place: TimePlace = {}): string {
  const then = Date.parse(text);
  if (Number.isNaN(then)) return text;
  const age = relativeTime(then, now);
  if (Math.abs(now - then) < AGE_ALONE_BELOW_MS) return age;
  const format = new Intl.DateTimeFormat(place.locale, {
    dateStyle: "medium",
    timeStyle: "short",
    timeZone: place.timeZone,
  });
  return `${format.format(then)} · ${age}`;
}
