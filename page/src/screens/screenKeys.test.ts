import { describe, expect, it } from "vitest";
import type { KeyInput } from "../peerList/listKeys";
import { ctrl, key, shift } from "../testing/keys";
import { accountKeyIndex, isHelpKey, isTextEntry, type KeyOrigin, screenKeyAction } from "./screenKeys";

interface ScreenCase {
  name: string;
  key: KeyInput;
  origin: KeyOrigin;
  searchEmpty?: boolean;
  refreshing?: boolean;
  action: string | null;
}

describe("screenKeyAction", () => {
  const idle = { searchEmpty: true, refreshing: false };
  it.each<ScreenCase>([
    // Search shortcuts
    { name: "/ on a row", key: key("/"), origin: "elsewhere", action: "focus-search" },
    { name: "/ with nothing focused", key: key("/"), origin: "nothing", action: "focus-search" },
    { name: "shifted / (other layouts)", key: shift("/"), origin: "elsewhere", action: "focus-search" },
    { name: "Ctrl+F", key: ctrl("f"), origin: "elsewhere", action: "focus-search" },
    { name: "Ctrl+F with Caps Lock", key: ctrl("F"), origin: "elsewhere", action: "focus-search" },
    { name: "Ctrl+F in a text field", key: ctrl("f"), origin: "text-field", action: "focus-search" },
    {
      name: "Ctrl+Shift+F is not ours",
      key: key("F", { ctrlKey: true, shiftKey: true }),
      origin: "elsewhere",
      action: null,
    },
    { name: "Ctrl+/ is not ours", key: ctrl("/"), origin: "elsewhere", action: null },
    // Export
    { name: "Ctrl+E", key: ctrl("e"), origin: "elsewhere", action: "export" },
    { name: "Ctrl+E with Caps Lock", key: ctrl("E"), origin: "nothing", action: "export" },
    { name: "Ctrl+E in the search", key: ctrl("e"), origin: "search", action: "export" },
    { name: "e alone is not ours", key: key("e"), origin: "elsewhere", action: null },
    {
      name: "Ctrl+Shift+E is not ours",
      key: key("E", { ctrlKey: true, shiftKey: true }),
      origin: "elsewhere",
      action: null,
    },
    // Text fields keep their characters
    { name: "/ typed into the search", key: key("/"), origin: "search", action: null },
    { name: "/ typed into another field", key: key("/"), origin: "text-field", action: null },
    { name: "s typed into the search", key: key("s"), origin: "search", action: null },
    { name: "Escape in another field", key: key("Escape"), origin: "text-field", action: null },
    { name: "Down in another field", key: key("ArrowDown"), origin: "text-field", action: null },
    // Escape and Down in the search field
    { name: "Escape clears", key: key("Escape"), origin: "search", searchEmpty: false, action: "clear-search" },
    { name: "Escape on an empty search leaves it", key: key("Escape"), origin: "search", action: "leave-search" },
    { name: "Down from the search enters the list", key: key("ArrowDown"), origin: "search", action: "enter-list" },
    { name: "Shift+Down selects in the search", key: shift("ArrowDown"), origin: "search", action: null },
    { name: "Down with no focus enters the list", key: key("ArrowDown"), origin: "nothing", action: "enter-list" },
    { name: "Up in the search is the field's", key: key("ArrowUp"), origin: "search", action: null },
    // Refresh
    { name: "Ctrl+R", key: ctrl("r"), origin: "elsewhere", action: "refresh" },
    { name: "Ctrl+Shift+R", key: key("R", { ctrlKey: true, shiftKey: true }), origin: "elsewhere", action: "refresh" },
    { name: "F5", key: key("F5"), origin: "nothing", action: "refresh" },
    { name: "Ctrl+F5", key: ctrl("F5"), origin: "elsewhere", action: "refresh" },
    { name: "Ctrl+R in the search", key: ctrl("r"), origin: "search", action: "refresh" },
    { name: "Ctrl+R, refreshing", key: ctrl("r"), origin: "elsewhere", refreshing: true, action: "ignore-refresh" },
    { name: "F5 while refreshing", key: key("F5"), origin: "search", refreshing: true, action: "ignore-refresh" },
    { name: "Alt+R is not ours", key: key("r", { altKey: true }), origin: "elsewhere", action: null },
    { name: "plain r is not ours", key: key("r"), origin: "elsewhere", action: null },
    // Connected only
    { name: "c on a row", key: key("c"), origin: "elsewhere", action: "toggle-connected-only" },
    { name: "c with nothing focused", key: key("c"), origin: "nothing", action: "toggle-connected-only" },
    { name: "C with Caps Lock or Shift", key: shift("C"), origin: "elsewhere", action: "toggle-connected-only" },
    { name: "c typed into the search", key: key("c"), origin: "search", action: null },
    { name: "c typed into another field", key: key("c"), origin: "text-field", action: null },
    { name: "Ctrl+C is the copy, not ours", key: ctrl("c"), origin: "elsewhere", action: null },
    { name: "Alt+C is not ours", key: key("c", { altKey: true }), origin: "nothing", action: null },
    { name: "a c of a composition", key: key("c", { isComposing: true }), origin: "nothing", action: null },
    // Activity
    { name: "a on a row", key: key("a"), origin: "elsewhere", action: "open-activity" },
    { name: "A with Caps Lock or Shift", key: shift("A"), origin: "nothing", action: "open-activity" },
    { name: "a typed into the search", key: key("a"), origin: "search", action: null },
    { name: "a typed into another field", key: key("a"), origin: "text-field", action: null },
    { name: "Ctrl+A selects all, not ours", key: ctrl("a"), origin: "elsewhere", action: null },
    // Input methods
    { name: "a key of a composition", key: key("/", { isComposing: true }), origin: "elsewhere", action: null },
  ])("$name", ({ key, origin, searchEmpty = idle.searchEmpty, refreshing = idle.refreshing, action }) => {
    expect(screenKeyAction(key, { origin, searchEmpty, refreshing })).toBe(action);
  });
});

describe("isTextEntry", () => {
  it.each([
    { html: "<input>", text: true },
    { html: "<input type='search'>", text: true },
    { html: "<input type='password'>", text: true },
    { html: "<textarea></textarea>", text: true },
    { html: "<input type='checkbox'>", text: false },
    { html: "<button></button>", text: false },
    { html: "<div tabindex='-1'></div>", text: false },
  ])("$html", ({ html, text }) => {
    const holder = document.createElement("div");
    holder.innerHTML = html;
    document.body.append(holder);
    expect(isTextEntry(holder.firstElementChild)).toBe(text);
    holder.remove();
  });
});

describe("accountKeyIndex", () => {
  it.each([
    ["Ctrl+1", ctrl("1"), 0],
    ["Ctrl+9", ctrl("9"), 8],
    ["Ctrl+0", ctrl("0"), "all"],
    ["a plain 1", key("1"), null],
    ["Ctrl+Shift+1", key("!", { ctrlKey: true, shiftKey: true }), null],
    ["Ctrl+Alt+2", key("2", { ctrlKey: true, altKey: true }), null],
  ])("%s", (_, input, index) => {
    expect(accountKeyIndex(input)).toBe(index);
  });
});

describe("isHelpKey", () => {
  it.each([
    ["F1", key("F1"), false, true],
    ["F1 in a text field", key("F1"), true, true],
    ["?", shift("?"), false, true],
    ["? in a text field: typed", shift("?"), true, false],
    ["Ctrl+?", key("?", { ctrlKey: true, shiftKey: true }), false, false],
    ["Alt+F1, the desktop's", key("F1", { altKey: true }), false, false],
    ["Shift+F1", shift("F1"), false, false],
    ["? while composing", key("?", { isComposing: true }), false, false],
    ["/", key("/"), false, false],
  ])("%s", (_, input, inTextField, help) => {
    expect(isHelpKey(input, inTextField)).toBe(help);
  });
});
