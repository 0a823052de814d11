// Text from outside (a peer's or an account's name, an address) made safe to
// place inside a text of ours: one line, of bounded length, unable to reorder
// the text around it. Notifications, the tray's labels and account names all
// take their text through here.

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

/** `text` on one line (line breakers as spaces) without direction controls; not cut. */
export function plainLine(text: string): string {
  return text.replace(LINE_BREAKING, " ").replace(DIRECTION_CONTROLS, "");
}

/** `plainLine(text)` cut at `max` characters (code points, "…" among them). */
export function oneLine(text: string, max: number = NAME_MAX): string {
  const clean = plainLine(text);
  const chars = Array.from(clean);
  return chars.length > max ? chars.slice(0, max - 1).join("") + "…" : clean;
}

/**
 * `name` as `oneLine` makes it, wrapped in a first-strong isolate, so that a
 * right-to-left name keeps its own direction without turning the words after
 * it around. (The tray's native side isolates its labels itself.)
 */
export function displayName(name: string): string {
  return FIRST_STRONG_ISOLATE + oneLine(name) + POP_DIRECTIONAL_ISOLATE;
}
