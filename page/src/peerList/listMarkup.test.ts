import { describe, expect, it } from "vitest";
import { entryItem, stepItem } from "./listMarkup";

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
