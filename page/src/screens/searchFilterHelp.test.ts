import { describe, expect, test } from "vitest";
import readme from "../../../README.md?raw";
import { readmeTable } from "./readmeTable";
import { SEARCH_FILTER_ROWS } from "./searchFilterHelp";

describe("the search filters' help", () => {
  test("README's table holds the overlay's rows, row by row", () => {
    const rows = readmeTable(readme, "### Search filters");
    expect(rows.length).toBeGreaterThan(1);
    rows.forEach((cells, i) =>
      expect(cells, `README row ${i + 1}`).toEqual(Object.values(SEARCH_FILTER_ROWS[i] ?? {})),
    );
    expect(rows).toHaveLength(SEARCH_FILTER_ROWS.length);
  });

  test("the table's own separator cannot be a cell's text", () => {
    for (const row of SEARCH_FILTER_ROWS) for (const cell of Object.values(row)) expect(cell).not.toContain(" | ");
  });
});
