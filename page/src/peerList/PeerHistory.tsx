// The details card's history: since when the peer is in its state, and a
// bar each for the last 24 hours and the last 7 days. Both ranges are asked
// for when the card opens, and the bars are drawn in a fixed number of
// pieces however busy the peer was.

import { useContext, useEffect, useState } from "preact/hooks";
import {
  BAR_RANGES,
  BAR_SLOTS,
  barLabel,
  barPieces,
  type BarRange,
  historySinceLine,
  sinceLine,
} from "../model/historyText";
import { afterIdle } from "../model/idle";
import type { PeerHistory } from "../native/historyQueries";
import { ClockContext } from "../state/clockContext";
import { HistorySourceContext } from "../state/historyContext";
import "./history.css";

export interface ShownHistory {
  /** When both ranges were asked for. */
  now: number;
  day: PeerHistory;
  week: PeerHistory;
}

/** Longest wait for an idle moment before the card's history is asked. */
const HISTORY_IDLE_TIMEOUT_MS = 500;

/**
 * The peer's history over both ranges, read when the card has stayed open
 * for it `restMs`; null until both answers arrived, and for a page or peer
 * without history.
 */
export function usePeerHistory(peerId: string, restMs = 0): ShownHistory | null {
  const source = useContext(HistorySourceContext);
  const clock = useContext(ClockContext);
  const [shown, setShown] = useState<{ peerId: string; history: ShownHistory } | null>(null);
  useEffect(() => {
    const where = source?.placeOf(peerId);
    if (!source || !where) return;
    let open = true;
    const read = () => {
      const now = clock.now();
      const ask = (range: BarRange) => source.queries.peer(where.place, where.id, now - BAR_RANGES[range].length, now);
      void Promise.all([ask("day"), ask("week")]).then(([day, week]) => {
        if (open && day && week) setShown({ peerId, history: { now, day, week } });
      });
    };
    // The native side reads the whole file for it: not for each row the
    // focus passes, and only once the page is idle, not beside a refresh
    // that the card's key came with.
    let stopIdle: () => void = () => {};
    const rest = setTimeout(() => (stopIdle = afterIdle(read, HISTORY_IDLE_TIMEOUT_MS)), restMs);
    return () => {
      open = false;
      clearTimeout(rest);
      stopIdle();
    };
  }, [peerId, source, clock]);
  return shown?.peerId === peerId ? shown.history : null;
}

function HistoryBar({ range, history, now }: { range: BarRange; history: PeerHistory; now: number }) {
  const pieces = barPieces(history.stretches, now - BAR_RANGES[range].length, now);
  return (
    <div
      class="history-bar"
      role="img"
      aria-label={barLabel(range, history.connectedShare, history.disconnects)}
      data-range={range}
    >
      <span class="history-bar-title" aria-hidden="true">
        {BAR_RANGES[range].title}
      </span>
      <svg viewBox={`0 0 ${BAR_SLOTS} 1`} preserveAspectRatio="none" aria-hidden="true">
        {pieces.map((piece) => (
          <rect
            key={piece.start}
            class={`history-${piece.state}`}
            x={piece.start}
            width={piece.width}
            y={0}
            height={1}
          />
        ))}
      </svg>
    </div>
  );
}

/** The state line, the two bars and, when the oldest was dropped, since when the history reaches back. */
export function PeerHistoryPart({ history }: { history: ShownHistory }) {
  const { day, week, now } = history;
  const since = sinceLine(day.state, day.since, day.sinceBefore, now);
  const reach = historySinceLine(week.historySince ?? day.historySince);
  return (
    <div class="peer-history">
      {since && <div class="peer-history-since">{since}</div>}
      <HistoryBar range="day" history={day} now={now} />
      <HistoryBar range="week" history={week} now={now} />
      {reach && <div class="peer-history-reach">{reach}</div>}
    </div>
  );
}
