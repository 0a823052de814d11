// The keys of the app's menus (the copy menu, the account menu): arrows,
// Home and End move among the items, Escape and Tab close.

export type MenuKeyAction = "next" | "previous" | "first" | "last" | "close";

/** The meaning of a key pressed inside the menu; Enter and Space stay with the focused item. */
export function menuKeyAction(key: string): MenuKeyAction | null {
  switch (key) {
    case "ArrowDown":
      return "next";
    case "ArrowUp":
      return "previous";
    case "Home":
      return "first";
    case "End":
      return "last";
    case "Escape":
    case "Tab":
      return "close";
    default:
      return null;
  }
}

/** The index of the item a move goes to among `count` items, from `at` (-1: none has the focus). */
export function menuMoveTarget(count: number, at: number, action: Exclude<MenuKeyAction, "close">): number {
  return {
    first: 0,
    last: count - 1,
    next: at < 0 ? 0 : (at + 1) % count,
    previous: at < 0 ? count - 1 : (at - 1 + count) % count,
  }[action];
}
