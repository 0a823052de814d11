import { useContext, useId, useLayoutEffect, useRef, useState } from "preact/hooks";
import type { Peer } from "../model/types";
import { NotesContext } from "../state/notes";
import { TerminalFoundContext } from "../state/terminal";
import { ToggleWatchContext, WatchedIdsContext } from "../state/watchContext";
import { PEER_ACTION_KEYS } from "./listKeys";
import { focusForKeyboard } from "./listMarkup";
import { placePopup, type PopupAnchor, rowTextAnchor } from "./popup";
import { type PeerAction, peerActions } from "./peerActions";
import { enabledMenuItems, useMenuDismiss } from "./useMenuDismiss";

export interface CopyMenuItem {
  label: string;
  /** What the item copies; null when the peer's field holds nothing. */
  text: string | null;
}

/** The menu's items for a peer, in menu order; empty fields give disabled items. */
export function copyMenuItems(peer: Peer): CopyMenuItem[] {
  return [
    { label: "Copy IPv4", text: peer.ip || null },
    { label: "Copy IPv6", text: peer.ipv6 || null },
    { label: "Copy DNS name", text: peer.dns_label || null },
    { label: "Copy host name", text: peer.hostname || null },
  ];
}

export interface CopyMenuProps {
  peer: Peer;
  anchor: PopupAnchor;
  /** Opened from the keyboard: the focused item shows its ring from the start. */
  byKeyboard: boolean;
  /** An item was chosen, from the keyboard or with the mouse; the menu is done. */
  onCopy(text: string, byKeyboard: boolean): void;
  /** A peer action was chosen; the menu is done. */
  onAction(action: PeerAction, byKeyboard: boolean): void;
  /** "Note…" was chosen; the menu is done. */
  onNote(): void;
  /**
   * The menu is dismissed without a choice, or "Watch" was chosen; `refocus`
   * when focus should go back to the row, with its ring unless `byKeyboard` is false.
   */
  onClose(refocus: boolean, byKeyboard?: boolean): void;
}

/**
 * A small menu of the peer's addresses and names to copy, then the actions on
 * its host (a closed one says why under its label), and, where the page
 * offers watching, "Watch" or "Stop watching" below them. It takes the focus
 * when it opens and closes on Escape, Tab, a choice, a click elsewhere, a
 * scroll or a resize of the window.
 */
export function CopyMenu({ peer, anchor, byKeyboard, onCopy, onAction, onNote, onClose }: CopyMenuProps) {
  const menu = useRef<HTMLDivElement>(null);
  const [items] = useState(() => copyMenuItems(peer));
  const actions = peerActions(peer, useContext(TerminalFoundContext));
  const reasonId = useId();
  const toggleWatch = useContext(ToggleWatchContext);
  const watched = useContext(WatchedIdsContext).has(peer.id);
  const notes = useContext(NotesContext);

  useLayoutEffect(() => {
    const element = menu.current!;
    placePopup(element, anchor);
    // The menu stands fixed over the list: focusing it must not scroll the list away.
    const first = enabledMenuItems(element)[0] ?? element;
    if (byKeyboard) focusForKeyboard(first, { preventScroll: true });
    else first.focus({ preventScroll: true });
  }, [anchor]);

  const dismiss = useMenuDismiss(menu, { onClose, closeOnScroll: true, tabRefocuses: true });

  return (
    <div
      ref={menu}
      class="copy-menu"
      role="menu"
      aria-label={peer.name}
      tabIndex={-1}
      onKeyDown={dismiss.onKeyDown}
      onFocusOut={dismiss.onFocusOut}
      onContextMenu={(event) => event.preventDefault()}
    >
      {items.map((item) => (
        <button
          key={item.label}
          type="button"
          role="menuitem"
          disabled={item.text === null}
          // A click from Enter or Space carries no click count.
          onClick={(event) => item.text !== null && onCopy(item.text, event.detail === 0)}
        >
          {item.label}
        </button>
      ))}
      <div class="copy-menu-separator" role="separator" />
      {actions.map((action) => (
        <button
          key={action.kind}
          type="button"
          role="menuitem"
          disabled={action.reason !== null}
          aria-label={action.label}
          aria-describedby={action.reason === null ? undefined : `${reasonId}-${action.kind}`}
          aria-keyshortcuts={PEER_ACTION_KEYS[action.kind]}
          // A click from Enter or Space carries no click count.
          onClick={(event) => action.reason === null && onAction(action, event.detail === 0)}
        >
          {action.label}
          {action.reason !== null && (
            <span id={`${reasonId}-${action.kind}`} class="copy-menu-reason">
              {action.reason}
            </span>
          )}
        </button>
      ))}
      {(toggleWatch || notes) && <div class="copy-menu-separator" role="separator" />}
      {notes && (
        <button type="button" role="menuitem" aria-keyshortcuts="n" onClick={onNote}>
          Note…
        </button>
      )}
      {toggleWatch && (
        <>
          <button
            type="button"
            role="menuitem"
            // A click from Enter or Space carries no click count.
            onClick={(event) => {
              toggleWatch(peer.id);
              onClose(true, event.detail === 0);
            }}
          >
            {watched ? "Stop watching" : "Watch"}
          </button>
        </>
      )}
    </div>
  );
}

interface Open {
  peer: Peer;
  row: HTMLElement;
  anchor: PopupAnchor;
  byKeyboard: boolean;
  /** Tells one opening from the next. */
  serial: number;
}

type Setter = (open: Open | null) => void;

interface MenuLayerProps extends Pick<CopyMenuProps, "onCopy" | "onAction" | "onNote" | "onClose"> {
  bind: { current: Setter };
}

/** Draws the menu; its state lives here so that opening it does not draw the list again. */
function MenuLayer({ bind, onCopy, onAction, onNote, onClose }: MenuLayerProps) {
  const [open, setOpen] = useState<Open | null>(null);
  bind.current = setOpen;
  // A new key per opening: a menu opened on another row starts afresh.
  return (
    open && (
      <CopyMenu
        key={open.serial}
        peer={open.peer}
        anchor={open.anchor}
        byKeyboard={open.byKeyboard}
        onCopy={onCopy}
        onAction={onAction}
        onNote={onNote}
        onClose={onClose}
      />
    )
  );
}

export interface MenuControllerOptions {
  peerOfRow(row: HTMLElement): Peer | null;
  /** Copies the text with the row's own feedback. */
  copyInRow(row: HTMLElement, text: string): void;
  /** Takes a peer action for the row's peer, with the row's feedback. */
  actInRow(row: HTMLElement, action: PeerAction): void;
  /** Opens the note editor on the row's peer. */
  noteInRow(row: HTMLElement): void;
  /** Called as the menu opens. */
  onOpen(): void;
}

/**
 * The copy menu of the whole list: at most one, opened on a row by a right
 * click or from the keyboard.
 */
export function createMenuController({ peerOfRow, copyInRow, actInRow, noteInRow, onOpen }: MenuControllerOptions) {
  let open: Open | null = null;
  let serial = 0;
  const layer: { current: Setter } = { current: () => {} };
  const set = (next: Open | null) => {
    if (!open && !next) return;
    open = next;
    layer.current(next);
  };

  /** Opens the menu for a row, at a pointer position or, from the keyboard, under the row's text. */
  const openFor = (row: HTMLElement, point?: { x: number; y: number }) => {
    const peer = peerOfRow(row);
    if (!peer) return;
    const anchor = point ? { x: point.x, below: point.y, above: point.y } : rowTextAnchor(row, 2);
    onOpen();
    set({ peer, row, anchor, byKeyboard: !point, serial: ++serial });
  };

  /** Closes the menu; `refocus` puts the focus back on its row, with the ring when the keyboard closed it. */
  const close = (refocus: boolean, byKeyboard = true) => {
    const row = open?.row;
    set(null);
    if (!refocus || !row?.isConnected) return;
    if (byKeyboard) focusForKeyboard(row);
    else row.focus({ focusVisible: false } as FocusOptions);
  };

  const onCopy = (text: string, byKeyboard: boolean) => {
    const row = open?.row;
    close(true, byKeyboard);
    if (row) copyInRow(row, text);
  };

  const onAction = (action: PeerAction, byKeyboard: boolean) => {
    const row = open?.row;
    close(true, byKeyboard);
    if (row) actInRow(row, action);
  };

  const onNote = () => {
    const row = open?.row;
    // The editor takes the focus; on closing it gives it back to the row.
    set(null);
    if (row) noteInRow(row);
  };

  return {
    openFor,
    close,
    /** Drops the menu of a row that a refresh or a search took away; call after each drawing. */
    dropIfGone() {
      if (open && !open.row.isConnected) set(null);
    },
    layer: () => (
      <MenuLayer
        bind={layer}
        onCopy={onCopy}
        onAction={onAction}
        onNote={onNote}
        onClose={(refocus, byKeyboard) => close(refocus, byKeyboard)}
      />
    ),
  };
}

export type MenuController = ReturnType<typeof createMenuController>;
