// The peers an account saw join lately, for "is:new": read from its history's
// joined events, which are kept as events for the whole history.

import type { AccountKey } from "./accounts";
import type { EventPageAnswer, FetchEvents, PagedEvent } from "./activityPager";

/** How far back a join makes a peer new. */
export const NEW_PEER_WINDOW_MS = 24 * 3_600_000;
/** Events asked for at a time. */
export const NEW_PEER_PAGE = 1000;
/** The most pages read for one set: past them, older joins of the window are not found. */
export const NEW_PEER_MAX_PAGES = 20;

/**
 * The ids of the peers with a "joined" event at or after `since`. A peer that
 * was removed and joined again counts by its latest join.
 */
export function joinedSince(events: readonly PagedEvent[], since: number): Set<string> {
  const ids = new Set<string>();
  for (const event of events) if (event.kind === "joined" && event.at >= since) ids.add(event.id);
  return ids;
}

/**
 * The ids of the peers that joined `place` at or after `since`, read newest
 * first a page at a time until the events are older than `since`. The native
 * side answers events strictly older than a time, so a full page asks again
 * from its oldest time on: the events of that time may go on past the page.
 */
export async function readJoinedSince(fetch: FetchEvents, place: AccountKey, since: number): Promise<Set<string>> {
  const ids = new Set<string>();
  let before: number | null = null;
  for (let page = 0; page < NEW_PEER_MAX_PAGES; page++) {
    const answer: EventPageAnswer = await fetch(place, before, NEW_PEER_PAGE, "");
    const asked: number | null = before;
    // Only what is older than asked: an answer out of order cannot loop the reading.
    const events: PagedEvent[] = answer.events.filter((event) => asked === null || event.at < asked);
    for (const id of joinedSince(events, since)) ids.add(id);
    if (events.length === 0 || answer.events.length < NEW_PEER_PAGE) break;
    let oldest: number = events[0].at;
    let newest = oldest;
    for (const event of events) {
      oldest = Math.min(oldest, event.at);
      newest = Math.max(newest, event.at);
    }
    if (oldest < since) break;
    before = newest !== oldest ? oldest + 1 : oldest;
  }
  return ids;
}
