import { describe, expect, it } from "vitest";
import {
  entryItem,
  isTextEntry,
  type KeyInput,
  type KeyOrigin,
  listKeyAction,
  type ListItemKind,
  screenKeyAction,
  stepItem,
} from "./listKeys";

function key(name: string, modifiers: Partial<KeyInput> = {}): KeyInput {
  return { key: name, ctrlKey: false, altKey: false, metaKey: false, shiftKey: false, ...modifiers };
}
const ctrl = (name: string) => key(name, { ctrlKey: true });
const shift = (name: string) => key(name, { shiftKey: true });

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
    // Input methods
    { name: "a key of a composition", key: key("/", { isComposing: true }), origin: "elsewhere", action: null },
  ])("$name", ({ key, origin, searchEmpty = idle.searchEmpty, refreshing = idle.refreshing, action }) => {
    expect(screenKeyAction(key, { origin, searchEmpty, refreshing })).toBe(action);
  });
});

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
    { name: "menu key on a row", key: key("ContextMenu"), kind: "row", action: "menu" },
    { name: "Shift+F10 on a row", key: shift("F10"), kind: "row", action: "menu" },
    { name: "Shift+F10 on a row's button", key: shift("F10"), kind: "inside-row", action: "menu" },
    { name: "F10 alone", key: key("F10"), kind: "row", action: null },
    { name: "menu key on a header", key: key("ContextMenu"), kind: "header", action: null },
    { name: "Alt+Down is not ours", key: key("ArrowDown", { altKey: true }), kind: "row", action: null },
  ])("$name", ({ key, kind, action }) => {
    expect(listKeyAction(key, kind)).toBe(action);
  });
});

describe("stepItem", () => {
  const items = ["a", "b", "c"];
  it.each([
    { name: "down", index: 0, step: 1 as const, to: "b" },
    { name: "up", index: 2, step: -1 as const, to: "b" },
    { name: "down from the last stays there", index: 2, step: 1 as const, to: "c" },
    { name: "up from the first leaves the list", index: 0, step: -1 as const, to: null },
  ])("$name", ({ index, step, to }) => {
    expect(stepItem(items, index, step)).toBe(to);
  });

  it("an empty list has nowhere to go", () => {
    expect(stepItem([], -1, 1)).toBeNull();
  });
});

describe("entryItem", () => {
  function element(html: string): HTMLElement {
    const holder = document.createElement("div");
    holder.innerHTML = html;
    return holder.firstElementChild as HTMLElement;
  }

  it("enters at the first row, below its header", () => {
    const header = element("<button aria-expanded='true'></button>");
    const row = element("<div class='peer-row'></div>");
    expect(entryItem([header, row])).toBe(row);
  });

  it("enters at the first header when every section is collapsed", () => {
    const first = element("<button aria-expanded='false'></button>");
    const second = element("<button aria-expanded='false'></button>");
    expect(entryItem([first, second])).toBe(first);
    expect(entryItem([])).toBeNull();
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
