import { describe, expect, test } from "vitest";
import readme from "../../../README.md?raw";
import { cellParts, KEYBOARD_ROWS } from "./keyboardTable";
import { readmeTable } from "./readmeTable";

describe("the keyboard help", () => {
  test("README's table holds the overlay's rows, row by row", () => {
    const rows = readmeTable(readme, "## Keyboard");
    expect(rows.length).toBeGreaterThan(1);
    rows.forEach((cells, i) => expect(cells, `README row ${i + 1}`).toEqual(Object.values(KEYBOARD_ROWS[i] ?? {})));
    expect(rows).toHaveLength(KEYBOARD_ROWS.length);
  });

  test("the table's own separator cannot be a cell's text", () => {
    for (const row of KEYBOARD_ROWS) for (const cell of Object.values(row)) expect(cell).not.toContain(" | ");
  });

  test.each([
    ["plain text", "go to the search field", [{ text: "go to the search field", code: false }]],
    [
      "keys written as themselves",
      "`/` or Ctrl+F",
      [
        { text: "/", code: true },
        { text: " or Ctrl+F", code: false },
      ],
    ],
    ["a link keeps its text", "see [Peer actions](#peer-actions)", [{ text: "see Peer actions", code: false }]],
    [
      "code inside a sentence",
      "copy its SSH command, `ssh HOST` (see [Peer actions](#peer-actions))",
      [
        { text: "copy its SSH command, ", code: false },
        { text: "ssh HOST", code: true },
        { text: " (see Peer actions)", code: false },
      ],
    ],
  ])("a cell's parts: %s", (_name, markdown, parts) => {
    expect(cellParts(markdown)).toEqual(parts);
  });
});
