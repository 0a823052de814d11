// Activity: what the history recorded of one account, or of every account in
// "All accounts", newest first under a heading per day. Events are read a
// page at a time as the list is scrolled towards its end, and past the
// list's all-rows limit only the rows near the visible part are drawn.

import { useContext, useEffect, useLayoutEffect, useMemo, useRef, useState } from "preact/hooks";
import { type ActivityEvent, type ActivitySource, createActivityPager, type FetchEvents } from "../model/activityPager";
import { dayHeading, eventText, historySinceLine } from "../model/historyText";
import { olderAgentsText } from "../model/outdatedAgents";
import { timeOfDay } from "../model/timeOfDay";
import { ALL_ROWS_LIMIT } from "../peerList/listLayout";
import { useDrawnRange } from "../peerList/listWindow";
import { ClockContext } from "../state/clockContext";
import "../peerList/history.css";
import "./activity.css";

/** Every row's height, headings included, in pixels: activity.css holds them to it. */
export const ACTIVITY_ROW_PX = 28;
/** Events asked of each account at a time. */
export const ACTIVITY_PAGE = 500;
/** The most events held: the view reads no further back, and says so. */
export const ACTIVITY_EVENTS_MAX = 20_000;
/** How near its end, in pixels, the drawn part brings the next page. */
const LOAD_AHEAD_PX = 2000;

export type ActivityRow =
  { kind: "day"; key: string; text: string } | { kind: "event"; key: string; event: ActivityEvent };

/**
 * Day headings and events as rows, after `rows` (which end with `last`'s
 * day). A zone's offset is a whole number of quarter hours, so a quarter
 * hour's events share a day: its heading is worked out once.
 */
export function appendRows(
  rows: readonly ActivityRow[],
  events: readonly ActivityEvent[],
  now: number,
  headingOf: (at: number, now: number) => string = dayHeading,
): ActivityRow[] {
  const next = rows.slice();
  let lastHeading: string | null = null;
  for (let i = next.length - 1; i >= 0; i--) {
    const row = next[i];
    if (row.kind === "day") {
      lastHeading = row.text;
      break;
    }
  }
  let quarter = NaN;
  let heading = "";
  for (const event of events) {
    const q = Math.floor(event.at / 900_000);
    if (q !== quarter) {
      quarter = q;
      heading = headingOf(event.at, now);
    }
    if (heading !== lastHeading) {
      next.push({ kind: "day", key: `day ${next.length}`, text: heading });
      lastHeading = heading;
    }
    next.push({ kind: "event", key: `event ${next.length}`, event });
  }
  return next;
}

export interface ActivityViewProps {
  /** The account's name, or "All accounts". */
  title: string;
  /** The accounts shown; each event carries its account's name where there are several. */
  sources: readonly ActivitySource[];
  fetch: FetchEvents;
  /** How many peers of the accounts shown run an older agent than their account's newest. */
  olderAgents: number;
  onBack(): void;
}

interface Loaded {
  rows: ActivityRow[];
  count: number;
  done: boolean;
  loading: boolean;
  historySince: number | null;
  failed: boolean;
}

const EMPTY: Loaded = { rows: [], count: 0, done: false, loading: true, historySince: null, failed: false };

export function ActivityView({ title, sources, fetch, olderAgents, onBack }: ActivityViewProps) {
  const clock = useContext(ClockContext);
  const [search, setSearch] = useState("");
  const [loaded, setLoaded] = useState<Loaded>(EMPTY);
  const root = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const drawn = useDrawnRange(root);
  const latest = useRef({ search, onBack });
  latest.current = { search, onBack };

  // A pager per search; its answers land only while it is the current one.
  const pager = useMemo(() => {
    const made = createActivityPager(sources, fetch, search.trim(), ACTIVITY_PAGE);
    return { pager: made, now: clock.now() };
  }, [sources, fetch, search]);
  const current = useRef(pager);
  current.current = pager;

  const loadMore = () => {
    const at = pager;
    setLoaded((before) => ({ ...before, loading: true }));
    at.pager.more().then(
      (events) => {
        if (current.current !== at) return;
        setLoaded((before) => {
          const count = before.count + events.length;
          return {
            rows: appendRows(before.rows, events, at.now),
            count,
            done: at.pager.done() || count >= ACTIVITY_EVENTS_MAX,
            loading: false,
            historySince: at.pager.historySince(),
            failed: false,
          };
        });
      },
      () => {
        if (current.current === at) setLoaded((before) => ({ ...before, loading: false, done: true, failed: true }));
      },
    );
  };

  useLayoutEffect(() => {
    setLoaded(EMPTY);
    if (root.current?.parentElement) root.current.parentElement.scrollTop = 0;
    loadMore();
  }, [pager]);

  const height = loaded.rows.length * ACTIVITY_ROW_PX;
  useEffect(() => {
    if (!loaded.loading && !loaded.done && drawn.range.bottom + LOAD_AHEAD_PX >= height) loadMore();
  }, [loaded, drawn.range]);

  useEffect(() => field.current?.focus(), []);
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || event.key !== "Escape" || event.isComposing) return;
      event.preventDefault();
      if (event.target === field.current && latest.current.search !== "") setSearch("");
      else latest.current.onBack();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, []);

  const windowed = loaded.rows.length > ALL_ROWS_LIMIT;
  const first = windowed ? Math.max(0, Math.floor(drawn.range.top / ACTIVITY_ROW_PX)) : 0;
  const end = windowed
    ? Math.min(loaded.rows.length, Math.ceil(drawn.range.bottom / ACTIVITY_ROW_PX))
    : loaded.rows.length;
  const shown = loaded.rows.slice(first, Math.max(first, end));
  const older = olderAgentsText(olderAgents);
  const reach = historySinceLine(loaded.historySince);

  return (
    <div class="shell activity">
      <header class="activity-head">
        <button type="button" class="linkish" onClick={onBack}>
          ← Back to the list
        </button>
        <h2 class="activity-title">Activity · {title}</h2>
        {older && <div class="activity-older">{older}</div>}
        {reach && <div class="activity-reach">{reach}</div>}
      </header>
      <div class="toolbar">
        <input
          ref={field}
          class="search"
          type="search"
          placeholder="Search peers…"
          aria-label="Search the activity by peer name"
          value={search}
          onInput={(event) => setSearch(event.currentTarget.value)}
        />
      </div>
      <main class="list activity-list">
        <div ref={root} role="list" aria-label="Activity" style={{ height: `${height}px`, position: "relative" }}>
          {shown.map((row, i) => (
            <ActivityRowView key={row.key} row={row} top={(first + i) * ACTIVITY_ROW_PX} />
          ))}
        </div>
        {loaded.done && loaded.rows.length === 0 && (
          <div class="centered muted">
            {loaded.failed ? "The activity could not be read." : search ? "No matches." : "No activity yet."}
          </div>
        )}
        {loaded.done && loaded.count >= ACTIVITY_EVENTS_MAX && (
          <div class="activity-end muted">
            The newest {ACTIVITY_EVENTS_MAX.toLocaleString("en")} events; search for a peer to see older ones.
          </div>
        )}
      </main>
    </div>
  );
}

function ActivityRowView({ row, top }: { row: ActivityRow; top: number }) {
  const style = { top: `${top}px` };
  if (row.kind === "day") {
    return (
      <div class="activity-day" role="heading" aria-level={3} style={style}>
        {row.text}
      </div>
    );
  }
  const { event } = row;
  return (
    <div class="activity-event" role="listitem" data-kind={event.kind} style={style}>
      <span class="activity-time">{timeOfDay(event.at)}</span>
      <span class="activity-text">{eventText(event.name, event.kind)}</span>
      {event.account !== null && <span class="activity-account">{event.account}</span>}
    </div>
  );
}
