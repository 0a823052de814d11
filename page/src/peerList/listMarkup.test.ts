import { describe, expect, it } from "vitest";
import { entryItem } from "./listMarkup";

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
