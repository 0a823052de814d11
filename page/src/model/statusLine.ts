// The line under the top bar's title: "3/12 connected · 14:05:09".

// The locale decides the order, separators and 12/24-hour clock.
const TIME_OF_DAY: Intl.DateTimeFormatOptions = { hour: "numeric", minute: "2-digit", second: "2-digit" };

/** "3/12 connected · 14:05:09", the time only once a refresh has succeeded. */
export function statusLine(connectedCount: number, peerCount: number, lastRefreshedAt: Date | null): string {
  const counts = `${connectedCount}/${peerCount} connected`;
  return lastRefreshedAt ? `${counts} · ${lastRefreshedAt.toLocaleTimeString(undefined, TIME_OF_DAY)}` : counts;
}
