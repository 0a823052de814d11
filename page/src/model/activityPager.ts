// Activity's events, newest first, over one account or several, read a page
// at a time. The native side answers events strictly older than a time; a
// page cut among events of one time would lose the rest of them, so a full
// page gives back its oldest time's events and the next asks again from that
// time on.

import type { AccountKey } from "./accounts";
import type { HistoryEventKind } from "./historyText";

export interface PagedEvent {
  kind: HistoryEventKind;
  id: string;
  name: string;
  at: number;
}

export interface EventPageAnswer {
  events: PagedEvent[];
  historySince: number | null;
}

/** Asks for at most `limit` events older than `before` (null: up to now) whose peer's name holds `name`. */
export type FetchEvents = (
  place: AccountKey,
  before: number | null,
  limit: number,
  name: string,
) => Promise<EventPageAnswer>;

export interface ActivitySource {
  place: AccountKey;
  /** The account's name, carried by each of its events; null where one account is shown. */
  account: string | null;
}

export interface ActivityEvent extends PagedEvent {
  account: string | null;
}

export interface ActivityPager {
  /** The next events, newest first, at least one unless every source is done. */
  more(): Promise<ActivityEvent[]>;
  /** Whether every source has given its last event. */
  done(): boolean;
  /** The latest of the sources' "history since" times: where the history shown starts; null when none was cut. */
  historySince(): number | null;
}

interface Feed {
  source: ActivitySource;
  /** Fetched and not yet given out, newest first. */
  buffer: PagedEvent[];
  /** Ask for events older than this next; null: up to now. */
  before: number | null;
  done: boolean;
}

/**
 * The events of `sources` whose peer's name holds `name`, merged newest
 * first. An event is given out only while every source that may still have
 * newer ones has its own next event at hand, so the merge never needs to go
 * back. Each source is asked `pageSize` events at a time.
 */
export function createActivityPager(
  sources: readonly ActivitySource[],
  fetch: FetchEvents,
  name: string,
  pageSize: number,
): ActivityPager {
  const feeds: Feed[] = sources.map((source) => ({ source, buffer: [], before: null, done: false }));
  let since: number | null = null;

  const refill = async (feed: Feed) => {
    const answer = await fetch(feed.source.place, feed.before, pageSize, name);
    if (answer.historySince !== null) since = Math.max(since ?? answer.historySince, answer.historySince);
    // Newest first, and only what is older than asked: an answer out of order cannot loop the pager.
    let events = answer.events
      .filter((event) => feed.before === null || event.at < feed.before)
      .sort((a, b) => b.at - a.at);
    if (events.length === 0) {
      feed.done = true;
      return;
    }
    const oldest = events[events.length - 1].at;
    if (answer.events.length >= pageSize && events[0].at !== oldest) {
      // The oldest time's events may go on past the page: they come again with the next.
      events = events.filter((event) => event.at !== oldest);
      feed.before = oldest + 1;
    } else {
      feed.before = oldest;
    }
    feed.buffer = events;
  };

  return {
    async more() {
      const given: ActivityEvent[] = [];
      while (given.length === 0 && feeds.some((feed) => !feed.done)) {
        await Promise.all(feeds.filter((feed) => !feed.done && feed.buffer.length === 0).map(refill));
        for (;;) {
          let newest: Feed | null = null;
          let waiting = false;
          for (const feed of feeds) {
            if (feed.buffer.length === 0) {
              if (!feed.done) waiting = true;
              continue;
            }
            if (!newest || feed.buffer[0].at > newest.buffer[0].at) newest = feed;
          }
          if (waiting || !newest) break;
          given.push({ ...newest.buffer.shift()!, account: newest.source.account });
        }
      }
      return given;
    },
    done: () => feeds.every((feed) => feed.done && feed.buffer.length === 0),
    historySince: () => since,
  };
}
