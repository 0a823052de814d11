// The peer list's focus, which outlives the list window: the focused item is
// kept drawn and gets the focus back when a draw took it away, and the keys
// may move to an item that is drawn only on the next draw.

import type { JSX, RefObject } from "preact";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";
import { entryIndex } from "./listLayout";
import { ENTER_LIST_EVENT, focusForKeyboard, listItemOf, rowOf } from "./listMarkup";
import type { ItemId, ListWindow } from "./useListWindow";

type FocusEvent = JSX.TargetedFocusEvent<HTMLElement>;

/** The focus in the list drawn in `root`, laid out by `list`. */
export function useListFocus(root: RefObject<HTMLElement>, list: ListWindow) {
  // The focused item, kept drawn while it has the focus.
  const focused = useRef<{ id: ItemId; element: HTMLElement } | null>(null);
  // Whether it had the focus when this draw began.
  const hadFocus = useRef(false);
  hadFocus.current = focused.current !== null && document.activeElement === focused.current.element;
  // An item the keys moved to that is not drawn yet: focused once it is. A
  // ref, so that focusing it costs no draw of its own.
  const pending = useRef<ItemId | null>(null);
  const [, redraw] = useState(0);

  const elementOf = (id: ItemId): HTMLElement | null => {
    const element = root.current;
    if (!element) return null;
    for (const block of element.children) {
      if (!(block instanceof HTMLElement) || block.dataset.sectionId !== id.sectionId) continue;
      if (id.rowKey === null) return block.querySelector<HTMLElement>(":scope > button");
      for (const row of block.querySelectorAll<HTMLElement>(".peer-row")) {
        if (row.dataset.rowKey === id.rowKey) return row;
      }
    }
    return null;
  };

  /**
   * Focuses the item at an index of the layout, drawing it first if needed,
   * with the rows around it where focusing it will scroll the area.
   */
  const focusIndex = (index: number) => {
    const id = list.idOfIndex(index);
    const element = elementOf(id);
    if (element) {
      focusForKeyboard(element);
      return;
    }
    list.reveal(index);
    pending.current = id;
    redraw((n) => n + 1);
  };

  // Entered from above (the search field): the list picks its entry item,
  // which may not be drawn.
  useEffect(() => {
    const element = root.current;
    const enter = () => {
      const entry = entryIndex(list.latestLayout());
      if (entry >= 0) focusIndex(entry);
    };
    element?.addEventListener(ENTER_LIST_EVENT, enter);
    return () => element?.removeEventListener(ENTER_LIST_EVENT, enter);
  }, []);

  // Follow the focus as it enters and leaves the list's items; one pair for
  // the life of the list, as they read only refs.
  const tracking = useMemo(
    () => ({
      onFocusIn(event: FocusEvent) {
        const at = listItemOf(event.target as Element);
        if (!at) return;
        const item = at.item;
        const block = item.closest<HTMLElement>("[data-section-id]");
        if (block?.dataset.sectionId === undefined) return;
        const rowKey = at.kind === "header" ? null : (rowOf(item)?.dataset.rowKey ?? null);
        focused.current = { id: { sectionId: block.dataset.sectionId, rowKey }, element: item };
      },
      onFocusOut(event: FocusEvent) {
        const to = event.relatedTarget;
        if (to instanceof Node && !root.current?.contains(to)) focused.current = null;
      },
    }),
    [],
  );

  // The items to keep drawn: the focused one, and one waiting to be focused.
  const kept: ItemId[] = [];
  if (focused.current) kept.push(focused.current.id);
  if (pending.current) kept.push(pending.current);

  return {
    focusIndex,
    tracking,
    kept,
    /**
     * After a draw: focuses a waiting item that is now drawn, and gives the
     * focus back to an item a draw took it from. True when it focused a
     * waiting item, which scrolls the area to it on the next frame.
     */
    afterDraw(): boolean {
      const waiting = pending.current;
      let revealing = false;
      if (waiting) {
        const element = elementOf(waiting);
        // Focused once drawn; forgotten when a new list no longer holds it.
        if (element || list.indexOfId(waiting) < 0) pending.current = null;
        if (element) focusForKeyboard(element);
        revealing = element !== null;
      }
      // Moving a focused row (a refresh put it elsewhere) takes the focus from
      // it; it gets it back, as does a new element for the same item.
      const was = focused.current;
      const active = document.activeElement;
      if (was && hadFocus.current && (!active || active === document.body)) {
        const element = elementOf(was.id);
        if (element) focusForKeyboard(element, { preventScroll: true });
      }
      return revealing;
    },
  };
}

export type ListFocus = ReturnType<typeof useListFocus>;
