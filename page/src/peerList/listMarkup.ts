// The list's markup, which its components draw and its keys walk: section
// blocks carry their section's id, peer rows are focusable elements of class
// "peer-row" inside them.

const SECTION_BLOCK = "[data-section-id]";
const HEADER = "button[aria-expanded]";
export const ROW_CLASS = "peer-row";
/** A row's star and copy buttons, whose clicks the list takes. */
export const ROW_STAR_CLASS = "peer-star";
export const ROW_COPY_CLASS = "peer-copy";
/** A row's name-and-address block, over which the row's details appear. */
export const ROW_TEXT_CLASS = "peer-text";
const ROW = `.${ROW_CLASS}`;
/** The "No matching clients" line of an empty section. */
export const EMPTY_CLASS = "section-empty";
/** Marks the list's element, which takes ENTER_LIST_EVENT. */
export const PEER_LIST_ATTRIBUTE = "data-peer-list";
/**
 * Asks the list to focus its entry item. The list may draw only part of its
 * rows, so it picks the item itself rather than the caller from the markup.
 */
export const ENTER_LIST_EVENT = "peer-list-enter";
const FOCUS_ITEMS = `${SECTION_BLOCK} > ${HEADER}, ${ROW}`;

/** What the focused element of the peer list is. */
export type ListItemKind = "header" | "row" | "inside-row";

/**
 * Focuses an element for the keyboard, with its focus ring. WebKit otherwise
 * lets script focus inherit the ring of the element focused before, so after a
 * mouse click the arrow keys would move an invisible focus.
 */
export function focusForKeyboard(element: HTMLElement, options: FocusOptions = {}): void {
  // `focusVisible` is newer than TypeScript's DOM types.
  element.focus({ ...options, focusVisible: true } as FocusOptions);
}

/**
 * The elements the arrow keys walk through, top to bottom: every section
 * header, and under each expanded section its rows. A collapsed section draws
 * no rows, so only its header is in the walk (where Right opens it again).
 */
export function focusItems(root: ParentNode): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUS_ITEMS)];
}

/**
 * Where the list is entered from above (the search field): the first peer
 * row, which is what the user usually wants after typing a search; the first
 * header when no section is expanded.
 */
export function entryItem(items: readonly HTMLElement[]): HTMLElement | null {
  return items.find((item) => item.classList.contains(ROW_CLASS)) ?? items[0] ?? null;
}

/** Focuses the list drawn inside `root` where it is entered from above, if it shows anything. */
export function enterList(root: ParentNode): void {
  const list = root.querySelector(`[${PEER_LIST_ATTRIBUTE}]`);
  if (list) {
    list.dispatchEvent(new CustomEvent(ENTER_LIST_EVENT));
    return;
  }
  const entry = entryItem(focusItems(root));
  if (entry) focusForKeyboard(entry);
}

/** The list item that holds `element`: a header, a row, or a button inside a row. */
export function listItemOf(element: Element): { item: HTMLElement; kind: ListItemKind } | null {
  if (element.matches(`${SECTION_BLOCK} > ${HEADER}`)) return { item: element as HTMLElement, kind: "header" };
  const row = rowOf(element);
  if (!row) return null;
  return { item: row, kind: row === element ? "row" : "inside-row" };
}

/** The row that holds `element`, if any. */
export function rowOf(element: Element): HTMLElement | null {
  return element.closest<HTMLElement>(ROW);
}

/** The section id of a header. */
export function headerSectionId(header: HTMLElement): string | undefined {
  return header.closest<HTMLElement>(SECTION_BLOCK)?.dataset.sectionId;
}

/** The row button an event happened on (the star or an enabled copy button) and its row, if any. */
export function rowButtonOf(target: EventTarget | null): { row: HTMLElement; button: "star" | "copy" } | null {
  const button = target instanceof Element ? target.closest<HTMLButtonElement>("button") : null;
  const row = button && rowOf(button);
  if (!button || !row || button.disabled) return null;
  if (button.classList.contains(ROW_STAR_CLASS)) return { row, button: "star" };
  if (button.classList.contains(ROW_COPY_CLASS)) return { row, button: "copy" };
  return null;
}
