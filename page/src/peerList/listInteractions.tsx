// The peer list's keys, row buttons, copy menu and details card, handled once
// for the whole list rather than by each of its (possibly thousands of) rows.

import type { JSX } from "preact";
import { useContext, useEffect, useLayoutEffect, useMemo, useRef } from "preact/hooks";
import type { Clock } from "../model/clock";
import type { Peer } from "../model/types";
import { ClockContext } from "../state/clockContext";
import { NotesContext, type ShownNotes } from "../state/notes";
import { TerminalFoundContext, type TerminalFound } from "../state/terminal";
import { ToggleWatchContext } from "../state/watchContext";
import { createActionNotice, NoticeSlotContext, type NoticeSlotRef } from "./ActionNotice";
import { createMenuController } from "./CopyMenu";
import { listKeyAction } from "./listKeys";
import { type ListLayout, targetItem } from "./listLayout";
import { focusForKeyboard, focusItems, headerSectionId, listItemOf, rowButtonOf, rowOf } from "./listMarkup";
import { createNoteEditorController } from "./NoteEditor";
import { createDetailsController } from "./PeerDetails";
import { type PeerAction, peerActions, takePeerAction } from "./peerActions";

export interface PeerListInteractionsOptions {
  onToggleCollapsed(sectionId: string): void;
  onToggleFavorite(peerId: string): void;
  /** Up was pressed on the list's first item. */
  onExitTop?(): void;
  /** Where every item of the list stands, drawn or not. */
  layout: ListLayout;
  /** The index in `layout` of a drawn header or row. */
  indexOfElement(element: HTMLElement): number;
  /** Focuses the item at an index of `layout`, drawing it first if needed. */
  focusIndex(index: number): void;
  /** The height of the visible part of the list, for Page Up and Page Down. */
  pageHeight(): number;
  peerOfRow(row: HTMLElement): Peer | null;
  /** Copies the text with the row's own feedback. */
  copyInRow(row: HTMLElement, text: string): void;
}

type Latest = { current: PeerListInteractionsOptions };
type LatestToggleWatch = { current: ((peerId: string) => void) | null };
type LatestTerminal = { current: TerminalFound };
type LatestNoticeSlot = { current: NoticeSlotRef | null };
type LatestNotes = { current: ShownNotes | null };

function createInteractions(
  latest: Latest,
  toggleWatch: LatestToggleWatch,
  terminal: LatestTerminal,
  noticeSlot: LatestNoticeSlot,
  clock: Clock,
  notes: LatestNotes,
) {
  const peerOfRow = (row: HTMLElement): Peer | null => latest.current.peerOfRow(row);
  const copyInRow = (row: HTMLElement, text: string) => latest.current.copyInRow(row, text);
  const notice = createActionNotice(noticeSlot);
  const actInRow = (row: HTMLElement, action: PeerAction) => {
    notice.clear();
    const peer = peerOfRow(row);
    const note = peer ? notes.current?.noteOf(peer.id) : undefined;
    takePeerAction(action, { copy: (text) => copyInRow(row, text), fail: notice.show }, note);
  };
  const details = createDetailsController(peerOfRow, clock);
  const editor = createNoteEditorController(notes);
  const noteInRow = (row: HTMLElement) => {
    const peer = peerOfRow(row);
    if (!peer) return;
    details.hide();
    editor.openFor(row, peer);
  };
  const menu = createMenuController({ peerOfRow, copyInRow, actInRow, noteInRow, onOpen: details.hide });

  // Unstarring a row of Favorites takes the row, and with it the focus, away:
  // the focus then goes to the item that followed it.
  let refocus: { from: HTMLElement; to: HTMLElement } | null = null;

  const onKeyDown = (event: JSX.TargetedKeyboardEvent<HTMLElement>) => {
    const at = listItemOf(event.target as Element);
    const action = at && listKeyAction(event, at.kind);
    if (!at || !action) return;
    event.preventDefault();
    const items = () => focusItems(event.currentTarget);
    switch (action) {
      case "previous":
      case "next":
      case "page-up":
      case "page-down":
      case "first":
      case "last": {
        const { layout, indexOfElement, focusIndex, pageHeight } = latest.current;
        const index = indexOfElement(at.item);
        if (index < 0) break;
        const next = targetItem(layout, index, action, pageHeight());
        if (next === null) latest.current.onExitTop?.();
        else focusIndex(next);
        break;
      }
      case "collapse":
      case "expand": {
        const sectionId = headerSectionId(at.item);
        const expanded = at.item.getAttribute("aria-expanded") === "true";
        if (sectionId !== undefined && expanded === (action === "collapse")) {
          latest.current.onToggleCollapsed(sectionId);
        }
        break;
      }
      case "copy": {
        const address = peerOfRow(at.item)?.ip;
        if (address) copyInRow(at.item, address);
        break;
      }
      case "star": {
        const peer = peerOfRow(at.item);
        if (!peer) break;
        const all = items();
        const index = all.indexOf(at.item);
        const to = all[index + 1] ?? all[index - 1];
        refocus = to ? { from: at.item, to } : null;
        latest.current.onToggleFavorite(peer.id);
        break;
      }
      case "watch": {
        const peer = peerOfRow(at.item);
        if (peer) toggleWatch.current?.(peer.id);
        break;
      }
      case "note":
        noteInRow(at.item);
        break;
      case "copy-ssh":
      case "open-ssh":
      case "open-browser": {
        // A closed action does nothing here: the focused row's card says why.
        const peer = peerOfRow(at.item);
        const chosen = peer && peerActions(peer, terminal.current).find((each) => each.kind === action);
        if (chosen) actInRow(at.item, chosen);
        break;
      }
      case "menu":
        menu.openFor(at.item);
        break;
    }
  };

  // The rows' star and copy buttons, for every row at once.
  const onClick = (event: JSX.TargetedMouseEvent<HTMLElement>) => {
    const at = rowButtonOf(event.target);
    const peer = at && peerOfRow(at.row);
    if (!at || !peer) return;
    if (at.button === "star") {
      latest.current.onToggleFavorite(peer.id);
      return;
    }
    // The copy is the button's alone.
    event.preventDefault();
    event.stopPropagation();
    if (peer.ip) copyInRow(at.row, peer.ip);
  };

  const onContextMenu = (event: JSX.TargetedMouseEvent<HTMLElement>) => {
    const row = rowOf(event.target as Element);
    if (!row) return;
    // The page's own menu replaces the webview's.
    event.preventDefault();
    menu.openFor(row, { x: event.clientX, y: event.clientY });
  };

  return {
    handlers: { onKeyDown, onClick, onContextMenu, ...details.handlers },
    overlays: () => (
      <>
        {menu.layer()}
        {editor.layer()}
        {details.layer()}
        {notice.layer()}
      </>
    ),
    afterDraw() {
      if (refocus && !refocus.from.isConnected) {
        const active = document.activeElement;
        const lost = !active || active === document.body || !active.isConnected;
        if (lost && refocus.to.isConnected) focusForKeyboard(refocus.to);
      }
      refocus = null;
      menu.dropIfGone();
      details.dropIfGone();
    },
    dispose() {
      details.dispose();
      notice.dispose();
    },
  };
}

/**
 * Keys, copy menu and details card for the peer list: spread `handlers` on
 * the list's element and draw `overlays()` inside it. The handlers never change, so they cost the rows nothing.
 */
export function usePeerListInteractions(options: PeerListInteractionsOptions) {
  const latest = useRef(options);
  latest.current = options;
  // Watching is reached through the context, so the list's own props stay as they are.
  const toggleWatch = useRef<((peerId: string) => void) | null>(null);
  toggleWatch.current = useContext(ToggleWatchContext);
  const terminal = useRef<TerminalFound>(null);
  terminal.current = useContext(TerminalFoundContext);
  const noticeSlot = useRef<NoticeSlotRef | null>(null);
  noticeSlot.current = useContext(NoticeSlotContext);
  // The page's clock is the same for its whole life.
  const clock = useContext(ClockContext);
  const notes = useRef<ShownNotes | null>(null);
  notes.current = useContext(NotesContext);
  const interactions = useMemo(() => createInteractions(latest, toggleWatch, terminal, noticeSlot, clock, notes), []);
  useLayoutEffect(() => interactions.afterDraw());
  useEffect(() => interactions.dispose, []);
  return interactions;
}
