// What the app's popup menus (the copy menu, the account menu) share: they
// close on a press outside them, a resize of the window, focus leaving them,
// Escape and Tab, and the arrows, Home and End move among their enabled items.

import type { JSX, RefObject } from "preact";
import { useEffect, useRef } from "preact/hooks";
import { focusForKeyboard } from "./listMarkup";
import { menuKeyAction, menuMoveTarget } from "./menuKeys";

export interface MenuDismissOptions {
  /** `refocus`: give the focus back to where the menu was opened from. */
  onClose(refocus: boolean): void;
  /** A press on it toggles the menu itself, so it is not "outside". */
  anchor?: HTMLElement;
  /** Also close on a scroll anywhere, for a menu that stands by a row of a scrolling list. */
  closeOnScroll?: boolean;
  /** Whether Tab, like Escape, gives the focus back. */
  tabRefocuses?: boolean;
}

export function enabledMenuItems(menu: HTMLElement): HTMLButtonElement[] {
  return [...menu.querySelectorAll<HTMLButtonElement>("button:not(:disabled)")];
}

/** Listens for the ways a menu ends; gives back the handlers for the menu's element. */
export function useMenuDismiss(menu: RefObject<HTMLElement>, options: MenuDismissOptions) {
  const latest = useRef(options);
  latest.current = options;

  useEffect(() => {
    const { anchor, closeOnScroll } = latest.current;
    const close = () => latest.current.onClose(false);
    const closeOnOutsidePress = (event: Event) => {
      const target = event.target as Node;
      if (!menu.current?.contains(target) && !anchor?.contains(target)) close();
    };
    document.addEventListener("mousedown", closeOnOutsidePress, true);
    if (closeOnScroll) document.addEventListener("scroll", close, true);
    window.addEventListener("resize", close);
    return () => {
      document.removeEventListener("mousedown", closeOnOutsidePress, true);
      document.removeEventListener("scroll", close, true);
      window.removeEventListener("resize", close);
    };
  }, []);

  const onKeyDown = (event: JSX.TargetedKeyboardEvent<HTMLElement>) => {
    const action = menuKeyAction(event.key);
    if (!action) return;
    event.preventDefault();
    event.stopPropagation();
    if (action === "close") {
      latest.current.onClose(event.key === "Escape" || latest.current.tabRefocuses === true);
      return;
    }
    const items = enabledMenuItems(event.currentTarget);
    if (items.length === 0) return;
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    focusForKeyboard(items[menuMoveTarget(items.length, at, action)], { preventScroll: true });
  };

  // Focus moving to another element of the page (a shortcut, a click) ends the menu.
  const onFocusOut = (event: JSX.TargetedFocusEvent<HTMLElement>) => {
    const to = event.relatedTarget as Node | null;
    if (to && !event.currentTarget.contains(to)) latest.current.onClose(false);
  };

  return { onKeyDown, onFocusOut };
}
