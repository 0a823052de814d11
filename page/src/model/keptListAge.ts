// The line under the banner while the list on screen is the one kept from an
// earlier run, or this run's while its refreshes keep failing (see
// refreshHealth.ts): "List from 10:42, 12 minutes ago".

import { AGE_ALONE_BELOW_MS, dateAndTime, relativeTime, type TimePlace } from "./relativeTime";

/**
 * When the list is from (milliseconds since the epoch) and how old it is
 * at `now`: its time of day while under a day old, otherwise its date and
 * time, in the user's locale and time zone unless `place` says otherwise.
 * A list from further ahead than a clock a little fast explains has its
 * date and time alone.
 */
export function keptListLine(savedAt: number, now: number, place: TimePlace = {}): string {
  const age = relativeTime(savedAt, now);
  if (age === null) return `List from ${dateAndTime(savedAt, place)}`;
  if (now - savedAt >= AGE_ALONE_BELOW_MS) return `List from ${dateAndTime(savedAt, place)}, ${age}`;
  const time = new Intl.DateTimeFormat(place.locale, { hour: "numeric", minute: "2-digit", timeZone: place.timeZone });
  return `List from ${time.format(savedAt)}, ${age}`;
}
