// The one way a time of day is written beyond the top bar's own: hours and
// minutes in the user's locale ("8:56 PM", "오후 8:56", "20.56"). The age
// line, the account menu's "since", and the tray's title and count line all
// carry this text.

import type { TimePlace } from "./relativeTime";

// Format characters (direction marks among them) are dropped: the tray
// refuses them, and every place shows the same text.
const FORMAT_CHARACTERS = /\p{Cf}/gu;

/** `at` as hours and minutes, in the user's locale and time zone unless `place` says otherwise. */
export function timeOfDay(at: Date | number, place: TimePlace = {}): string {
  const format = new Intl.DateTimeFormat(place.locale, {
    hour: "numeric",
    minute: "2-digit",
    timeZone: place.timeZone,
  });
  return format.format(at).replace(FORMAT_CHARACTERS, "");
}
