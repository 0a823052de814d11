// What the keys do on the main screen as a whole: pure decisions over a key
// and where it was pressed.

import { hasCommandModifier, type KeyInput } from "../peerList/listKeys";

/** Where a key was pressed, as far as the screen-wide keys care. */
export type KeyOrigin = "search" | "text-field" | "nothing" | "elsewhere";

export type ScreenKeyAction =
  | "focus-search"
  | "refresh"
  /** A refresh key while a refresh runs: swallowed so the webview does not reload. */
  | "ignore-refresh"
  | "clear-search"
  | "leave-search"
  | "enter-list"
  | "toggle-connected-only"
  | "open-activity"
  | "export";

export interface ScreenKeyState {
  origin: KeyOrigin;
  searchEmpty: boolean;
  refreshing: boolean;
}

/**
 * The screen-wide meaning of a key, or null when the key is not the screen's
 * business. Printable keys never act inside a text field, so "/", "c", "a" and "s"
 * are typed there as usual.
 */
export function screenKeyAction(key: KeyInput, state: ScreenKeyState): ScreenKeyAction | null {
  if (key.isComposing) return null;
  const ctrlOnly = key.ctrlKey && !key.altKey && !key.metaKey;
  // Shift is allowed: Ctrl+Shift+R and Ctrl+F5 are the forced reloads.
  if ((ctrlOnly && key.key.toLowerCase() === "r") || (key.key === "F5" && !key.altKey && !key.metaKey)) {
    return state.refreshing ? "ignore-refresh" : "refresh";
  }
  if (ctrlOnly && !key.shiftKey && key.key.toLowerCase() === "f") return "focus-search";
  if (ctrlOnly && !key.shiftKey && key.key.toLowerCase() === "e") return "export";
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
  if (key.key === "/") return "focus-search";
  // Either case, as the list's "s": Caps Lock should not take the key away.
  if (key.key === "c" || key.key === "C") return "toggle-connected-only";
  if (key.key === "a" || key.key === "A") return "open-activity";
  return null;
}

/**
 * Ctrl+1 … Ctrl+9: the index of the account to show (0 for Ctrl+1); Ctrl+0:
 * "all", the view of all accounts; null for any other key.
 */
export function accountKeyIndex(key: KeyInput): number | "all" | null {
  if (key.isComposing || !key.ctrlKey || key.altKey || key.metaKey || key.shiftKey) return null;
  if (key.key === "0") return "all";
  return /^[1-9]$/.test(key.key) ? Number(key.key) - 1 : null;
}

/** Whether typing into the element enters text, so that printable keys belong to it. */
export function isTextEntry(element: Element | null): boolean {
  if (element instanceof HTMLTextAreaElement || element instanceof HTMLSelectElement) return true;
  return element instanceof HTMLInputElement && !NON_TEXT_INPUTS.has(element.type);
}

const NON_TEXT_INPUTS = new Set(["button", "checkbox", "radio", "submit", "reset", "image", "file", "range", "color"]);

/** Whether the key opens the keyboard help: F1 anywhere, "?" outside a text field. */
export function isHelpKey(key: KeyInput, inTextField: boolean): boolean {
  if (key.isComposing || hasCommandModifier(key)) return false;
  if (key.key === "F1") return !key.shiftKey;
  // Shift is allowed: "?" is a shifted key on most layouts.
  return key.key === "?" && !inTextField;
}
