import { describe, expect, it } from "vitest";
import { displayName, NAME_MAX } from "./displayName";

/** What sits between the isolate marks. */
const inner = (text: string) => {
  expect(text.startsWith("\u2068") && text.endsWith("\u2069")).toBe(true);
  return text.slice(1, -1);
};

describe("displayName", () => {
  it.each([
    // One line: every control and separator becomes a space.
    ["a plain name", "web-1", "web-1"],
    ["a line break and a carriage return", "web\r\n1", "web  1"],
    ["a tab, NUL and DEL", "a\tb\u0000c\u007f", "a b c "],
    ["NEXT LINE and another C1 control", "a\u0085b\u009bc", "a b c"],
    ["the line and paragraph separators", "a\u2028b\u2029c", "a b c"],
    // Direction: explicit controls go, so that only our isolate holds the name.
    ["a right-to-left override", "\u202eevil.exe", "evil.exe"],
    ["embeddings and their pop", "a\u202ab\u202bc\u202cd\u202de", "abcde"],
    ["an isolate's end inside the name", "web\u2069\u202e-1", "web-1"],
    ["isolate openers", "\u2066a\u2067b\u2068c", "abc"],
    ["right-to-left letters, kept", "שרת-1", "שרת-1"],
    ["direction marks, kept inside the isolate", "a\u200fb\u200ec", "a\u200fb\u200ec"],
    // Markup is text here; escaping is for where it lands.
    ["markup, unchanged", '<a href="x">web</a> &amp;', '<a href="x">web</a> &amp;'],
    // Length in code points, counted after cleaning.
    [`${NAME_MAX} characters`, "x".repeat(NAME_MAX), "x".repeat(NAME_MAX)],
    [`${NAME_MAX + 1} characters`, "x".repeat(NAME_MAX + 1), "x".repeat(NAME_MAX - 1) + "…"],
    ["10,000 characters", "y".repeat(10_000), "y".repeat(NAME_MAX - 1) + "…"],
    ["astral characters, one each", "😀".repeat(NAME_MAX + 1), "😀".repeat(NAME_MAX - 1) + "…"],
    ["removed controls do not count", "\u202e".repeat(20) + "x".repeat(NAME_MAX), "x".repeat(NAME_MAX)],
    ["the empty name", "", ""],
  ])("%s", (_, name, shown) => {
    expect(inner(displayName(name))).toBe(shown);
  });
});
