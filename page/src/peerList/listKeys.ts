// What the keys do in the peer list: pure decisions over a key and the kind
// of item it was pressed on. The screen's own keys decide in the same terms.

import type { ListItemKind } from "./listMarkup";
import type { PeerActionKind } from "./peerActions";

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

export function hasCommandModifier(key: KeyInput): boolean {
  return key.ctrlKey || key.altKey || key.metaKey;
}

export type ListKeyAction =
  | "previous"
  | "next"
  | "page-up"
  | "page-down"
  | "first"
  | "last"
  | "collapse"
  | "expand"
  | "copy"
  | "star"
  | "watch"
  | "note"
  | PeerActionKind
  | "menu";

/**
 * The keys of the peer actions on a focused row, in either case. Not "s":
 * that stars the row; "c" and "/" belong to the screen.
 */
export const PEER_ACTION_KEYS: Record<PeerActionKind, string> = {
  "copy-ssh": "h",
  "open-ssh": "t",
  "open-browser": "b",
};

const PEER_ACTION_OF_KEY = new Map(
  Object.entries(PEER_ACTION_KEYS).map(([kind, key]) => [key, kind as PeerActionKind]),
);

const MOVES: Record<string, ListKeyAction> = {
  ArrowUp: "previous",
  ArrowDown: "next",
  PageUp: "page-up",
  PageDown: "page-down",
  Home: "first",
  End: "last",
};

/** The meaning of a key pressed in the peer list, or null to leave it to the element. */
export function listKeyAction(key: KeyInput, kind: ListItemKind): ListKeyAction | null {
  if (key.isComposing || hasCommandModifier(key)) return null;
  const move = MOVES[key.key];
  if (move) return move;
  if (key.key === "ContextMenu" || (key.shiftKey && key.key === "F10")) return kind === "header" ? null : "menu";
  if (kind === "header") {
    if (key.key === "ArrowLeft") return "collapse";
    if (key.key === "ArrowRight") return "expand";
    return null;
  }
  if (kind === "row") {
    if (key.key === "Enter") return "copy";
    if (key.key === "s" || key.key === "S") return "star";
    if (key.key === "w" || key.key === "W") return "watch";
    if (key.key === "n" || key.key === "N") return "note";
    const peerAction = PEER_ACTION_OF_KEY.get(key.key.toLowerCase());
    if (peerAction) return peerAction;
  }
  // The star and copy buttons keep Enter and Space for themselves.
  return null;
}
