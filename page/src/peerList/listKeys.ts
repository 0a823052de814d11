// What the keys do on the main screen: pure decisions over a key and where it
// was pressed, plus the order in which the arrow keys walk the peer list.

/** The parts of a keyboard event the decisions read. */
export interface KeyInput {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  /** True while an input method is composing a character. */
  isComposing?: boolean;
}

/** Where a key was pressed, as far as the screen-wide keys care. */
export type KeyOrigin = "search" | "text-field" | "nothing" | "elsewhere";

export type ScreenKeyAction =
  | "focus-search"
  | "refresh"
  /** A refresh key while a refresh runs: swallowed so the webview does not reload. */
  | "ignore-refresh"
  | "clear-search"
  | "leave-search"
  | "enter-list";

export interface ScreenKeyState {
  origin: KeyOrigin;
  searchEmpty: boolean;
  refreshing: boolean;
}

function hasCommandModifier(key: KeyInput): boolean {
  return key.ctrlKey || key.altKey || key.metaKey;
}

/**
 * The screen-wide meaning of a key, or null when the key is not the screen's
 * business. Printable keys never act inside a text field, so "/" and "s" are
 * typed there as usual.
 */
export function screenKeyAction(key: KeyInput, state: ScreenKeyState): ScreenKeyAction | null {
  if (key.isComposing) return null;
  const ctrlOnly = key.ctrlKey && !key.altKey && !key.metaKey;
  // Shift is allowed: Ctrl+Shift+R and Ctrl+F5 are the forced reloads.
  if ((ctrlOnly && key.key.toLowerCase() === "r") || (key.key === "F5" && !key.altKey && !key.metaKey)) {
    return state.refreshing ? "ignore-refresh" : "refresh";
  }
  if (ctrlOnly && !key.shiftKey && key.key.toLowerCase() === "f") return "focus-search";
  if (hasCommandModifier(key)) return null;
  switch (state.origin) {
    case "search":
      if (key.key === "Escape") return state.searchEmpty ? "leave-search" : "clear-search";
      // Shift+Down keeps selecting text in the field.
      if (key.key === "ArrowDown" && !key.shiftKey) return "enter-list";
      return null;
    case "text-field":
      return null;
    case "nothing":
      if (key.key === "ArrowDown") return "enter-list";
      break;
    case "elsewhere":
      break;
  }
  // Shift is allowed: on many layouts "/" is a shifted key.
  return key.key === "/" ? "focus-search" : null;
}

/** What the focused element of the peer list is. */
export type ListItemKind = "header" | "row" | "inside-row";

export type ListKeyAction = "previous" | "next" | "collapse" | "expand" | "copy" | "star" | "menu";

/** The meaning of a key pressed in the peer list, or null to leave it to the element. */
export function listKeyAction(key: KeyInput, kind: ListItemKind): ListKeyAction | null {
  if (key.isComposing || hasCommandModifier(key)) return null;
  if (key.key === "ArrowUp") return "previous";
  if (key.key === "ArrowDown") return "next";
  if (key.key === "ContextMenu" || (key.shiftKey && key.key === "F10")) return kind === "header" ? null : "menu";
  if (kind === "header") {
    if (key.key === "ArrowLeft") return "collapse";
    if (key.key === "ArrowRight") return "expand";
    return null;
  }
  if (kind === "row") {
    if (key.key === "Enter") return "copy";
    if (key.key === "s" || key.key === "S") return "star";
  }
  // The star and copy buttons keep Enter and Space for themselves.
  return null;
}

/**
 * Focuses an element for the keyboard, with its focus ring. WebKit otherwise
 * lets script focus inherit the ring of the element focused before, so after a
 * mouse click the arrow keys would move an invisible focus.
 */
export function focusForKeyboard(element: HTMLElement, options: FocusOptions = {}): void {
  // `focusVisible` is newer than TypeScript's DOM types.
  element.focus({ ...options, focusVisible: true } as FocusOptions);
}

/** Whether typing into the element enters text, so that printable keys belong to it. */
export function isTextEntry(element: Element | null): boolean {
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  return element instanceof HTMLInputElement && !NON_TEXT_INPUTS.has(element.type);
}

const NON_TEXT_INPUTS = new Set(["button", "checkbox", "radio", "submit", "reset", "image", "file", "range", "color"]);

// The list's markup: section blocks carry their section's id, peer rows are
// focusable elements of class "peer-row" inside them.
const SECTION_BLOCK = "[data-section-id]";
const HEADER = "button[aria-expanded]";
export const ROW_CLASS = "peer-row";
/** A row's name-and-address block, over which the row's details appear. */
export const ROW_TEXT_CLASS = "peer-text";
const ROW = `.${ROW_CLASS}`;
const FOCUS_ITEMS = `${SECTION_BLOCK} > ${HEADER}, ${ROW}`;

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
  const row = element.closest<HTMLElement>(ROW);
  if (!row) return null;
  return { item: row, kind: row === element ? "row" : "inside-row" };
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
