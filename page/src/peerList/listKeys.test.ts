import { describe, expect, it } from "vitest";
import { ctrl, key, shift } from "../testing/keys";
import { type KeyInput, listKeyAction } from "./listKeys";
import type { ListItemKind } from "./listMarkup";

describe("listKeyAction", () => {
  it.each<{ name: string; key: KeyInput; kind: ListItemKind; action: string | null }>([
    { name: "Down on a row", key: key("ArrowDown"), kind: "row", action: "next" },
    { name: "Up on a header", key: key("ArrowUp"), kind: "header", action: "previous" },
    { name: "Down on a row's star", key: key("ArrowDown"), kind: "inside-row", action: "next" },
    { name: "Left on a header", key: key("ArrowLeft"), kind: "header", action: "collapse" },
    { name: "Right on a header", key: key("ArrowRight"), kind: "header", action: "expand" },
    { name: "Left on a row", key: key("ArrowLeft"), kind: "row", action: null },
    { name: "Enter on a row", key: key("Enter"), kind: "row", action: "copy" },
    { name: "Enter on a header is the button's", key: key("Enter"), kind: "header", action: null },
    { name: "Enter on a row's button is the button's", key: key("Enter"), kind: "inside-row", action: null },
    { name: "s on a row", key: key("s"), kind: "row", action: "star" },
    { name: "S (Caps Lock) on a row", key: shift("S"), kind: "row", action: "star" },
    { name: "s on a header", key: key("s"), kind: "header", action: null },
    { name: "Ctrl+S is not ours", key: ctrl("s"), kind: "row", action: null },
    { name: "w on a row", key: key("w"), kind: "row", action: "watch" },
    { name: "W (Caps Lock) on a row", key: shift("W"), kind: "row", action: "watch" },
    { name: "w on a header", key: key("w"), kind: "header", action: null },
    { name: "w on a row's button", key: key("w"), kind: "inside-row", action: null },
    { name: "Ctrl+W is not ours", key: ctrl("w"), kind: "row", action: null },
    { name: "h on a row", key: key("h"), kind: "row", action: "copy-ssh" },
    { name: "t on a row", key: key("t"), kind: "row", action: "open-ssh" },
    { name: "b on a row", key: key("b"), kind: "row", action: "open-browser" },
    { name: "T (Caps Lock) on a row", key: shift("T"), kind: "row", action: "open-ssh" },
    { name: "t on a header", key: key("t"), kind: "header", action: null },
    { name: "b on a row's button", key: key("b"), kind: "inside-row", action: null },
    { name: "Ctrl+T is not ours", key: ctrl("t"), kind: "row", action: null },
    { name: "Alt+B is not ours", key: key("b", { altKey: true }), kind: "row", action: null },
    { name: "a composed t is the input method's", key: key("t", { isComposing: true }), kind: "row", action: null },
    { name: "menu key on a row", key: key("ContextMenu"), kind: "row", action: "menu" },
    { name: "Shift+F10 on a row", key: shift("F10"), kind: "row", action: "menu" },
    { name: "Shift+F10 on a row's button", key: shift("F10"), kind: "inside-row", action: "menu" },
    { name: "F10 alone", key: key("F10"), kind: "row", action: null },
    { name: "menu key on a header", key: key("ContextMenu"), kind: "header", action: null },
    { name: "Page Down on a row", key: key("PageDown"), kind: "row", action: "page-down" },
    { name: "Page Up on a header", key: key("PageUp"), kind: "header", action: "page-up" },
    { name: "Home on a row's button", key: key("Home"), kind: "inside-row", action: "first" },
    { name: "End on a header", key: key("End"), kind: "header", action: "last" },
    { name: "Ctrl+End is not ours", key: ctrl("End"), kind: "row", action: null },
    { name: "Alt+Down is not ours", key: key("ArrowDown", { altKey: true }), kind: "row", action: null },
  ])("$name", ({ key, kind, action }) => {
    expect(listKeyAction(key, kind)).toBe(action);
  });
});
