import type { JSX } from "preact";
import { useContext, useLayoutEffect, useRef, useState } from "preact/hooks";
import { type Clock, realClock } from "../model/clock";
import { agentDetail } from "../model/outdatedAgents";
import { readableTime, type TimePlace } from "../model/relativeTime";
import type { Peer } from "../model/types";
import type { Note } from "../model/notes";
import { NewestAgentContext } from "../state/newestAgent";
import { NotesContext } from "../state/notes";
import { TerminalFoundContext } from "../state/terminal";
import { WatchedIdsContext } from "../state/watchContext";
import { PEER_ACTION_KEYS } from "./listKeys";
import { ROW_CLASS, ROW_TEXT_CLASS, rowOf } from "./listMarkup";
import { peerActions } from "./peerActions";
import { PeerHistoryPart, usePeerHistory } from "./PeerHistory";
import { placePopup, type PopupAnchor, rowTextAnchor } from "./popup";

/** How long the pointer rests on a row before its details appear. */
export const HOVER_DELAY_MS = 400;

export interface DetailLine {
  label: string;
  value: string;
}

/**
 * The labelled lines of a peer's details, leaving out fields that hold
 * nothing. `now` (milliseconds since the epoch) dates the last-seen time,
 * which is shown for `place` (by default the user's locale and time zone).
 * An agent behind `newest`, its account's newest, says so.
 */
export function detailLines(
  peer: Peer,
  now: number,
  place?: TimePlace,
  newest: readonly number[] | null = null,
): DetailLine[] {
  const fields: [string, string | null][] = [
    ["Host name", peer.hostname],
    ["DNS name", peer.dns_label],
    ["IPv4", peer.ip],
    ["IPv6", peer.ipv6],
    ["Agent", agentDetail(peer, newest)],
    ["Last seen", peer.last_seen && readableTime(peer.last_seen, now, place)],
    ["City", peer.city_name],
    ["Country", peer.country_code],
  ];
  return fields.flatMap(([label, value]) => (value ? [{ label, value }] : []));
}

/** The lines of the note's SSH user and port, where it sets them. */
export function noteLines(note: Note | undefined): DetailLine[] {
  const lines: DetailLine[] = [];
  if (note?.user) lines.push({ label: "SSH user", value: note.user });
  if (note?.port) lines.push({ label: "SSH port", value: String(note.port) });
  return lines;
}

export interface PeerDetailsProps {
  peer: Peer;
  anchor: PopupAnchor;
  now: number;
  /** How long the card stays open before it asks for the peer's history. */
  historyAfterMs?: number;
}

/** The line a watched peer's card shows under its name. */
export const WATCHED_NOTE = "Watched · notified when it connects, disconnects or is gone";

/**
 * The details card: the peer's full name, whether it is watched, its history
 * once it has been read, one labelled line per known field, then the peer actions with their keys (a closed one
 * with its reason). The card is a tooltip the pointer cannot enter, so the
 * actions are taken with the keys or from the copy menu.
 */
export function PeerDetails({ peer, anchor, now, historyAfterMs = 0 }: PeerDetailsProps) {
  const card = useRef<HTMLDivElement>(null);
  const watched = useContext(WatchedIdsContext).has(peer.id);
  const terminal = useContext(TerminalFoundContext);
  const newest = useContext(NewestAgentContext)(peer);
  const history = usePeerHistory(peer.id, historyAfterMs);
  const note = useContext(NotesContext)?.noteOf(peer.id);
  useLayoutEffect(() => placePopup(card.current!, anchor), [anchor, watched, terminal, history, note]);
  return (
    <div ref={card} class="peer-details" role="tooltip">
      <div class="peer-details-name">{peer.name}</div>
      {watched && <div class="peer-details-watched">{WATCHED_NOTE}</div>}
      {history && <PeerHistoryPart history={history} />}
      {note?.text && <div class="peer-details-note">{note.text}</div>}
      <dl>
        {[...detailLines(peer, now, undefined, newest), ...noteLines(note)].map((line) => (
          <div key={line.label}>
            <dt>{line.label}</dt>
            <dd>{line.value}</dd>
          </div>
        ))}
      </dl>
      <ul class="peer-details-actions">
        {peerActions(peer, terminal).map((action) => (
          <li key={action.kind} class={action.reason === null ? undefined : "closed"}>
            <kbd>{PEER_ACTION_KEYS[action.kind]}</kbd>
            {action.label}
            {action.reason !== null && ` — ${action.reason}`}
          </li>
        ))}
      </ul>
    </div>
  );
}

interface Shown {
  peer: Peer;
  row: HTMLElement;
  anchor: PopupAnchor;
  now: number;
  by: "hover" | "focus";
}

/** Space between the row's text and the card. */
const GAP = 4;

type Setter = (shown: Shown | null) => void;

/** Whether any of the row shows within the element that scrolled (or the window). */
function inSight(row: HTMLElement, scrolled: EventTarget | null): boolean {
  const area = scrolled instanceof Element ? scrolled.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
  const rect = row.getBoundingClientRect();
  return rect.bottom > area.top && rect.top < area.bottom;
}

/** Draws the card; its state lives here so that showing it does not draw the list again. */
function DetailsLayer({ bind }: { bind: { current: Setter } }) {
  const [shown, setShown] = useState<Shown | null>(null);
  bind.current = setShown;
  // A pointer brought the card up by resting; the focus moving down the list
  // brings one up at each row, and its history waits until the focus rests as long.
  return (
    shown && (
      <PeerDetails
        peer={shown.peer}
        anchor={shown.anchor}
        now={shown.now}
        historyAfterMs={shown.by === "focus" ? HOVER_DELAY_MS : 0}
      />
    )
  );
}

/**
 * The details of one row at a time, for the whole list: after a short rest of
 * the pointer on a row's text, or at once when a row takes the keyboard
 * focus. They go when the pointer leaves, the row loses the focus, anything
 * scrolls, or the row leaves the list. One timer and one set of handlers
 * serve every row.
 *
 * Only a pointer that moves brings up a card: when the arrow keys scroll the
 * list under a resting pointer, the rows passing under it stay quiet and the
 * focused row keeps its card. Its times are aged by `clock` as it shows.
 */
export function createDetailsController(peerOfRow: (row: HTMLElement) => Peer | null, clock: Clock = realClock) {
  let shown: Shown | null = null;
  let hovered: Element | null = null;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let pointer: { x: number; y: number } | null = null;
  const layer: { current: Setter } = { current: () => {} };

  const cancelTimer = () => {
    clearTimeout(timer);
    timer = undefined;
  };
  const set = (next: Shown | null) => {
    if (!shown && !next) return;
    if (!shown) document.addEventListener("scroll", onScroll, true);
    if (!next) document.removeEventListener("scroll", onScroll, true);
    shown = next;
    layer.current(next);
  };
  const show = (row: HTMLElement, by: Shown["by"]) => {
    const peer = row.isConnected ? peerOfRow(row) : null;
    set(peer && { peer, row, anchor: rowTextAnchor(row, GAP), now: clock.now(), by });
  };
  const hideIf = (test: (s: Shown) => boolean) => {
    if (shown && test(shown)) set(null);
  };
  /** Notes where the pointer is; true when it moved since the last mouse event. */
  const pointerMoved = (event: MouseEvent) => {
    const moved = !pointer || pointer.x !== event.clientX || pointer.y !== event.clientY;
    pointer = { x: event.clientX, y: event.clientY };
    return moved;
  };
  const restOn = (anchor: Element) => {
    const row = rowOf(anchor);
    if (!row) return;
    timer = setTimeout(() => {
      timer = undefined;
      show(row, "hover");
    }, HOVER_DELAY_MS);
  };
  function hide() {
    cancelTimer();
    hovered = null;
    set(null);
  }
  // Moving the focus to a row out of sight scrolls the list to it, so a card
  // shown for the focus follows its row while the row is in sight. A card
  // shown for the pointer goes: the row has left the pointer.
  function onScroll(event: Event) {
    if (shown?.by === "focus" && inSight(shown.row, event.target)) {
      set({ ...shown, anchor: rowTextAnchor(shown.row, GAP) });
    } else {
      hide();
    }
  }

  const handlers = {
    onMouseOver(event: JSX.TargetedMouseEvent<HTMLElement>) {
      const moved = pointerMoved(event);
      const anchor = (event.target as Element).closest(`.${ROW_TEXT_CLASS}`);
      if (anchor === hovered) return;
      cancelTimer();
      hideIf((s) => s.by === "hover");
      hovered = anchor;
      if (anchor && moved) restOn(anchor);
    },
    onMouseMove(event: JSX.TargetedMouseEvent<HTMLElement>) {
      if (!pointerMoved(event) || !hovered || timer !== undefined) return;
      if (shown?.row.contains(hovered)) return;
      restOn(hovered);
    },
    onMouseOut(event: JSX.TargetedMouseEvent<HTMLElement>) {
      const to = event.relatedTarget as Node | null;
      if (!hovered || (to && hovered.contains(to))) return;
      cancelTimer();
      hovered = null;
      hideIf((s) => s.by === "hover");
    },
    onFocusIn(event: JSX.TargetedFocusEvent<HTMLElement>) {
      const row = event.target as HTMLElement;
      // Only keyboard focus: a click, or the focus coming back after a menu
      // used with the mouse, leaves the card to the pointer's delay.
      if (!row.classList.contains(ROW_CLASS) || !row.matches(":focus-visible")) return;
      cancelTimer();
      show(row, "focus");
    },
    onFocusOut(event: JSX.TargetedFocusEvent<HTMLElement>) {
      hideIf((s) => s.by === "focus" && s.row === event.target);
    },
  };

  return {
    handlers,
    hide,
    /** Drops the card of a row that a refresh or a search took away; call after each drawing. */
    dropIfGone() {
      if (shown && !shown.row.isConnected) hide();
    },
    /** Ends the timer and the scroll watch when the list goes. */
    dispose() {
      cancelTimer();
      document.removeEventListener("scroll", onScroll, true);
    },
    /** The card's place in the page; draw it once, anywhere. */
    layer: () => <DetailsLayer bind={layer} />,
  };
}

export type DetailsController = ReturnType<typeof createDetailsController>;
