// A peer name from the server, made safe to place inside a text of ours: one
// line, of bounded length, unable to reorder the text around it.

/** Longer names are cut, with "…": a notification or a menu line is no place for a paragraph. */
export const NAME_MAX = 80;

// Controls (C0, DEL, C1 with U+0085 NEXT LINE) and the Unicode line and
// paragraph separators would break the line or hide bytes; each becomes a space.
const LINE_BREAKING = /[\u0000-\u001f\u007f-\u009f\u2028\u2029]/g;
// Embeddings, overrides and isolates. An unmatched PDI in a name would end
// the isolate we wrap it in, and what follows could reorder our text; a name
// has no use for them, so they go.
const DIRECTION_CONTROLS = /[\u202a-\u202e\u2066-\u2069]/g;

const FIRST_STRONG_ISOLATE = "\u2068";
const POP_DIRECTIONAL_ISOLATE = "\u2069";

/**
 * `name` on one line, cut at `NAME_MAX` characters (code points, "…" among
 * them) and wrapped in a first-strong isolate, so that a right-to-left name
 * keeps its own direction without turning the words after it around.
 */
export function displayName(name: string): string {
  const clean = name.replace(LINE_BREAKING, " ").replace(DIRECTION_CONTROLS, "");
  const chars = Array.from(clean);
  const cut = chars.length > NAME_MAX ? chars.slice(0, NAME_MAX - 1).join("") + "…" : clean;
  return FIRST_STRONG_ISOLATE + cut + POP_DIRECTIONAL_ISOLATE;
}
