// Reads a table of README back as its cells' texts, for the tests that hold
// README's tables and the help's sources to the same rows.

/**
 * The body rows of the first table under `heading` (a whole heading line such
 * as "## Keyboard"), before the next heading; throws when there is none.
 */
export function readmeTable(text: string, heading: string): string[][] {
  const after = text.split(`\n${heading}\n`)[1];
  if (after === undefined) throw new Error(`README has no "${heading}" heading`);
  const lines = after.split("\n");
  const next = lines.findIndex((line) => line.startsWith("#"));
  const section = next === -1 ? lines : lines.slice(0, next);
  const start = section.findIndex((line) => line.startsWith("|"));
  if (start === -1) throw new Error(`README has no table under "${heading}"`);
  const end = section.findIndex((line, i) => i > start && !line.startsWith("|"));
  const table = section.slice(start, end === -1 ? undefined : end);
  // Past the heading and its rule.
  return table.slice(2).map((line) =>
    line
      .slice(1, -1)
      .split(" | ")
      .map((cell) => cell.trim()),
  );
}
