// Where the list's pop-ups (the copy menu and the details card) stand: next
// to a point or a row, and always inside the window.

import { ROW_TEXT_CLASS } from "./listMarkup";

/** Where a pop-up wants to go: left edge at x, top at `below`, or ending at `above` when it does not fit below. */
export interface PopupAnchor {
  x: number;
  below: number;
  above: number;
}

export interface Size {
  width: number;
  height: number;
}

/** Space kept between a pop-up and the window's edges. */
const EDGE = 8;

/**
 * The top left corner for a pop-up of `size` at `anchor`, moved as little as
 * needed to keep it inside `viewport`: flipped above the anchor when it does
 * not fit below, then pushed in from whichever edge it still crosses.
 */
export function fitInWindow(anchor: PopupAnchor, size: Size, viewport: Size): { left: number; top: number } {
  const clamp = (value: number, extent: number, room: number) => Math.max(EDGE, Math.min(value, room - extent - EDGE));
  let top = anchor.below;
  if (top + size.height > viewport.height - EDGE && anchor.above - size.height >= EDGE) {
    top = anchor.above - size.height;
  }
  return { left: clamp(anchor.x, size.width, viewport.width), top: clamp(top, size.height, viewport.height) };
}

/** An anchor under a row's name and address, `gap` pixels away from them. */
export function rowTextAnchor(row: HTMLElement, gap: number): PopupAnchor {
  const rect = (row.querySelector(`.${ROW_TEXT_CLASS}`) ?? row).getBoundingClientRect();
  return { x: rect.left, below: rect.bottom + gap, above: rect.top - gap };
}

/** Places a drawn pop-up at the anchor, inside the window. */
export function placePopup(element: HTMLElement, anchor: PopupAnchor): void {
  const { width, height } = element.getBoundingClientRect();
  const viewport = { width: window.innerWidth, height: window.innerHeight };
  const { left, top } = fitInWindow(anchor, { width, height }, viewport);
  element.style.left = `${left}px`;
  element.style.top = `${top}px`;
}
