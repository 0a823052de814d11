import { describe, expect, it } from "vitest";
import type { Section } from "../model/types";
import { peer, section } from "../testing/peers";
import {
  type DrawnPart,
  drawnParts,
  entryIndex,
  itemAtOffset,
  itemSpan,
  layoutList,
  type ListLayout,
  placeOf,
  rowKeys,
  targetItem,
} from "./listLayout";

const metrics = { header: 30, row: 40, empty: 20 };
const peers = (prefix: string, count: number) => Array.from({ length: count }, (_, i) => peer(`${prefix}${i}`));

// Favorites empty, a group of 3, a collapsed group of 5, a group of 50, Ungrouped of 2.
const sections: Section[] = [
  section("__favorites__", "Favorites", [], "favorites"),
  section("g-a", "A", peers("a", 3)),
  section("g-b", "B", peers("b", 5)),
  section("g-c", "C", peers("c", 50)),
  section("__ungrouped__", "Ungrouped", peers("u", 2), "ungrouped"),
];
const layout = layoutList(sections, ["g-b"], metrics);

/** The height the drawn parts take, blocks as the browser lays them out (header, body padding, rows, 12px gap). */
function drawnHeight(at: ListLayout, parts: DrawnPart[]): number {
  return parts.reduce((sum, part) => {
    if (part.kind === "gap") return sum + part.height;
    let height = metrics.header + 12;
    if (at.expanded[part.section]) {
      const empty = at.sections[part.section].peers.length === 0;
      height += 4 + (empty ? metrics.empty : 0);
      for (const body of part.body) height += body.kind === "gap" ? body.height : metrics.row;
    }
    return sum + height;
  }, 0);
}

function drawnItems(at: ListLayout, parts: DrawnPart[]): number[] {
  return parts.flatMap((part) =>
    part.kind === "gap"
      ? []
      : [
          at.firstItem[part.section],
          ...part.body.flatMap((body) => (body.kind === "row" ? [at.firstItem[part.section] + 1 + body.row] : [])),
        ],
  );
}

describe("layoutList", () => {
  it("places each block after the one above: header, body padding, rows or the empty line, 12px gap", () => {
    expect(layout.blockTop).toEqual([
      0,
      30 + 4 + 20 + 12,
      66 + 30 + 4 + 120 + 12,
      232 + 30 + 12,
      274 + 30 + 4 + 2000 + 12,
    ]);
    expect(layout.height).toBe(2320 + 30 + 4 + 80 + 12);
    // Headers count as items; the rows of the collapsed section and the empty line do not.
    expect(layout.firstItem).toEqual([0, 1, 5, 6, 57]);
    expect([layout.itemCount, layout.rowCount]).toEqual([60, 55]);
  });

  it("finds every item at its own top and bottom, and the item above in the space between items", () => {
    for (let index = 0; index < layout.itemCount; index++) {
      const { top, bottom } = itemSpan(layout, index);
      expect([itemAtOffset(layout, top), itemAtOffset(layout, bottom - 0.5)]).toEqual([index, index]);
    }
    // The empty Favorites line and the gap below it belong to its header.
    expect(itemAtOffset(layout, 50)).toBe(0);
    expect(itemAtOffset(layout, 62)).toBe(0);
    // The gap under the last row of A.
    expect(itemAtOffset(layout, 226)).toBe(4);
    expect([itemAtOffset(layout, -100), itemAtOffset(layout, 1e9)]).toEqual([0, 59]);
  });
});

describe("drawnParts", () => {
  it.each([
    { name: "the top", top: 0, bottom: 300 },
    { name: "inside the long section", top: 1000, bottom: 1400 },
    { name: "across two sections", top: 2200, bottom: 2400 },
    { name: "the end", top: 2300, bottom: 2500 },
    { name: "past the end", top: 5000, bottom: 6000 },
    { name: "all of it", top: -1000, bottom: 10000 },
  ])("$name: spacers keep the whole height, and every item in the range is drawn", ({ top, bottom }) => {
    const parts = drawnParts(layout, top, bottom);
    expect(drawnHeight(layout, parts)).toBe(layout.height);
    const drawn = new Set(drawnItems(layout, parts));
    for (let index = 0; index < layout.itemCount; index++) {
      const span = itemSpan(layout, index);
      const inRange = span.bottom > top && span.top < bottom;
      // Rows outside the range are left out; a drawn block always has its header.
      if (inRange) expect(drawn.has(index), `item ${index}`).toBe(true);
      else if (placeOf(layout, index).row >= 0) expect(drawn.has(index), `item ${index}`).toBe(false);
    }
  });

  it("keeps a far item drawn, in its place, with spacers around it", () => {
    const far = layout.firstItem[3] + 1 + 40;
    const parts = drawnParts(layout, 0, 100, [far]);
    expect(drawnHeight(layout, parts)).toBe(layout.height);
    expect(drawnItems(layout, parts)).toEqual([0, 1, layout.firstItem[3], far]);
    const block = parts.find((part) => part.kind === "block" && part.section === 3);
    expect(block).toMatchObject({
      body: [
        { kind: "gap", height: 40 * 40, key: 0 },
        { kind: "row", row: 40 },
        { kind: "gap", height: 9 * 40, key: 41 },
      ],
    });
  });
});

describe("targetItem", () => {
  it.each([
    { name: "Up on the first header leaves the list", from: 0, move: "previous", to: null },
    { name: "Down from the empty Favorites to A", from: 0, move: "next", to: 1 },
    { name: "Down from A's last row to the collapsed B", from: 4, move: "next", to: 5 },
    { name: "Down over the collapsed B to C", from: 5, move: "next", to: 6 },
    { name: "Down on the last row stays", from: 59, move: "next", to: 59 },
    { name: "Home", from: 30, move: "first", to: 0 },
    { name: "End", from: 3, move: "last", to: 59 },
    { name: "Page Down inside C moves a page of rows", from: 10, move: "page-down", to: 20 },
    { name: "Page Up inside C moves a page of rows", from: 20, move: "page-up", to: 10 },
    { name: "Page Down near the end stops on the last item", from: 55, move: "page-down", to: 59 },
    { name: "Page Up near the top stops on the first item", from: 2, move: "page-up", to: 0 },
    { name: "a page smaller than a row still moves", from: 10, move: "page-down", to: 11, page: 10 },
  ] as { name: string; from: number; move: Parameters<typeof targetItem>[2]; to: number | null; page?: number }[])(
    "$name",
    ({ from, move, to, page = 400 }) => {
      expect(targetItem(layout, from, move, page)).toBe(to);
    },
  );

  it("Down from the first item reaches every header and every row of the expanded sections, in order", () => {
    const walked: string[] = [];
    let index: number | null = 0;
    for (;;) {
      const { section: s, row } = placeOf(layout, index);
      walked.push(row < 0 ? sections[s].id : sections[s].peers[row].id);
      const next = targetItem(layout, index, "next", 400);
      if (next === index || next === null) break;
      index = next;
    }
    const expected = sections.flatMap((s) => [s.id, ...(s.id === "g-b" ? [] : s.peers.map((p) => p.id))]);
    expect(walked).toEqual(expected);
  });
});

describe("entryIndex", () => {
  it.each([
    { name: "the first row, under an empty Favorites", collapsed: [], entry: 2 },
    { name: "the first row of the first expanded section", collapsed: ["g-a"], entry: 3 },
    { name: "the first header when nothing shows rows", collapsed: ["g-a", "g-b", "g-c", "__ungrouped__"], entry: 0 },
  ])("$name", ({ collapsed, entry }) => {
    expect(entryIndex(layoutList(sections, collapsed, metrics))).toBe(entry);
  });

  it("is -1 for a list without sections", () => {
    expect(entryIndex(layoutList([], [], metrics))).toBe(-1);
  });
});

describe("rowKeys", () => {
  it("are the section id and peer id, numbered for later rows of the same peer id, and unique", () => {
    const twice = peer("a", { name: "second a" });
    const keys = rowKeys(section("s", "S", [peer("a"), peer("b"), twice, peer("a#2"), peer("a")]));
    expect(keys).toEqual(["s-a", "s-b", "s-a#2", "s-a#2#2", "s-a#3"]);
    expect(new Set(keys).size).toBe(keys.length);
  });
});
