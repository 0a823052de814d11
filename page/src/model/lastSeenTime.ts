// When a peer was last seen, read from the server's `last_seen` text.

/** Times before this are not taken as real: an agent's clock never set. */
const EARLIEST = Date.UTC(2000, 0, 1);

const RFC3339 = /^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(\.\d+)?(?:([Zz])|([+-])(\d{2}):(\d{2}))$/;

/**
 * `text` as milliseconds since the epoch: only an RFC 3339 time with its
 * offset ("2024-05-09T10:56:00Z", "…+02:00"), from 2000 on and not after
 * `now`; null for anything else, a time without an offset included, whose
 * zone nobody can know.
 */
export function readLastSeen(text: string | null, now: number): number | null {
  const parts = text === null ? null : RFC3339.exec(text);
  if (!parts) return null;
  const [year, month, day, hour, minute, second] = parts.slice(1, 7).map(Number);
  const fraction = parts[7] ? Number(`0${parts[7]}`) : 0;
  if (month < 1 || month > 12 || day < 1 || day > daysIn(year, month)) return null;
  // A leap second (":60") reads as the second before.
  if (hour > 23 || minute > 59 || second > 60) return null;
  let offset = 0;
  if (!parts[8]) {
    const [offsetHours, offsetMinutes] = [Number(parts[10]), Number(parts[11])];
    if (offsetHours > 23 || offsetMinutes > 59) return null;
    offset = (parts[9] === "-" ? -1 : 1) * (offsetHours * 60 + offsetMinutes) * 60_000;
  }
  const time =
    Date.UTC(year, month - 1, day, hour, minute, Math.min(second, 59)) + Math.floor(fraction * 1000) - offset;
  return time < EARLIEST || time > now ? null : time;
}

function daysIn(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}
