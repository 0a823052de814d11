import { describe, expect, it } from "vitest";
import { isNonEmptyText, isObject, textsIn } from "./json";

describe("the JSON guards", () => {
  it.each<[string, unknown, boolean, boolean]>([
    // value, isObject, isNonEmptyText
    ["an object", { a: 1 }, true, false],
    ["an empty object", {}, true, false],
    ["an array", [], false, false],
    ["null", null, false, false],
    ["a text", "x", false, true],
    ["an empty text", "", false, false],
    ["a text of one space", " ", false, true],
    ["a number", 0, false, false],
    ["a boolean", true, false, false],
  ])("%s", (_, value, object, text) => {
    expect(isObject(value)).toBe(object);
    expect(isNonEmptyText(value)).toBe(text);
  });

  it.each<[string, unknown, string[]]>([
    ["the texts of an array, in order, empty ones too", ["b", 1, null, "", "a", ["c"], "b"], ["b", "", "a", "b"]],
    ["no array", { 0: "a", length: 1 }, []],
    ["a text is no array", "ab", []],
  ])("textsIn: %s", (_, value, texts) => {
    expect(textsIn(value)).toEqual(texts);
  });
});
