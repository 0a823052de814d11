import { describe, expect, test } from "vitest";
import { readmeTable } from "./readmeTable";

const fixture = [
  "# Title",
  "## Keys",
  "",
  "Some text.",
  "",
  "| A | B |",
  "| --- | --- |",
  "| `x` | one |",
  "| y | two, `z` |",
  "",
  "More text.",
  "",
  "### Filters",
  "",
  "No table here.",
  "",
  "## Later",
  "",
  "| C |",
  "| --- |",
  "| last |",
].join("\n");

describe("a README table read back", () => {
  test.each([
    [
      "the first table under the heading, its body only",
      "## Keys",
      [
        ["`x`", "one"],
        ["y", "two, `z`"],
      ],
    ],
    ["a table that ends the text", "## Later", [["last"]]],
  ])("%s", (_name, heading, rows) => {
    expect(readmeTable(fixture, heading)).toEqual(rows);
  });

  test.each([
    ["no such heading", "## Missing", /no "## Missing" heading/],
    // The next section's table is not this one's.
    ["a heading without a table of its own", "### Filters", /no table under "### Filters"/],
    // "## Keys" only as the start of a longer heading.
    ["a heading's prefix", "## Ke", /no "## Ke" heading/],
  ])("throws on %s", (_name, heading, message) => {
    expect(() => readmeTable(fixture, heading)).toThrow(message);
  });
});
