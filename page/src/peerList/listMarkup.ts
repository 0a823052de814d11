// The list's markup, which its components draw and its keys walk: section
// blocks carry their section's id, peer rows are focusable elements of class
// "peer-row" inside them.

const SECTION_BLOCK = "[data-section-id]";
const HEADER = "button[aria-expanded]";
export const ROW_CLASS = "peer-row";
/** A row's name-and-address block, over which the row's details appear. */
export const ROW_TEXT_CLASS = "peer-text";
const ROW = `.${ROW_CLASS}`;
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
  const entry = entryItem(focusItems(root));
  if (entry) focusForKeyboard(entry);
}

/**
 * The item one step up or down from `index`; null above the first item (the
 * caller goes back to the search field) and the last item itself below the
 * last one.
 */
export function stepItem<T>(items: readonly T[], index: number, step: -1 | 1): T | null {
  const next = index + step;
  if (next < 0) return null;
  return items[Math.min(next, items.length - 1)] ?? null;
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

/** The ids of the section and peer a row stands for. */
export function rowIds(row: HTMLElement): { sectionId: string; peerId: string } | null {
  const sectionId = row.closest<HTMLElement>(SECTION_BLOCK)?.dataset.sectionId;
  const peerId = row.dataset.peerId;
  return sectionId === undefined || peerId === undefined ? null : { sectionId, peerId };
}

/** The section id of a header. */
export function headerSectionId(header: HTMLElement): string | undefined {
  return header.closest<HTMLElement>(SECTION_BLOCK)?.dataset.sectionId;
}
