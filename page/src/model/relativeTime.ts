// Compact English distances in time, as the peer details show them:
// "just now", "5 min ago", "3 h ago", "2 d ago", "4 mo ago", "1 y ago".

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
const MONTH = 30 * DAY;
const YEAR = 365 * DAY;

// Largest unit first; each is used once the distance reaches it.
const UNITS: readonly [number, string][] = [
  [YEAR, "y"],
  [MONTH, "mo"],
  [DAY, "d"],
  [HOUR, "h"],
  [MINUTE, "min"],
];

/**
 * How far `then` lies from `now` (both in milliseconds since the epoch),
 * rounded down to whole units: 3 h 59 min is "3 h ago". A time in the
 * future, as a server with a fast clock may report, reads "in 3 h"; under a
 * minute either way is "just now".
 */
export function relativeTime(then: number, now: number): string {
  const distance = Math.abs(now - then);
  for (const [size, unit] of UNITS) {
    if (distance >= size) {
      const count = `${Math.floor(distance / size)} ${unit}`;
      return then <= now ? `${count} ago` : `in ${count}`;
    }
  }
  return "just now";
}

/**
 * A time as the server sent it, followed by its distance from `now` in
 * brackets when the text parses as a time: "2024-05-09T13:03:52Z (3 h ago)".
 */
export function timeWithDistance(text: string, now: number): string {
  const then = Date.parse(text);
  return Number.isNaN(then) ? text : `${text} (${relativeTime(then, now)})`;
}
