// What the search field offers while a filter's key or value is typed: the
// keys, and for a key the values the account's peers carry, with counts.

import { FILTER_KEYS, IS_VALUES, termSpans } from "./searchFilters";
import type { Peer } from "./types";

export interface CompletionChoice {
  /** What the popup shows. */
  label: string;
  /** How many peers carry the value; absent for a key. */
  count?: number;
  /** What takes the term's place when chosen. */
  text: string;
}

export interface Completion {
  /** The part of the search text that a choice replaces. */
  start: number;
  end: number;
  choices: CompletionChoice[];
}

/** Fewer letters than this are taken as a plain word being typed, not a key. */
const KEY_LETTERS_FIRST = 2;

/** Choices shown at most: the popup is a hint, not a list to scroll. */
export const CHOICES_AT_MOST = 8;

/** The keys whose values are offered, from what the peers carry. */
export type ValueKey = "group" | "os" | "country" | "city";

/** How many peers carry each value of `key`: a group a peer lists twice counts once. */
export function knownValuesOf(peerLists: readonly (readonly Peer[])[], key: ValueKey): Map<string, number> {
  const values = new Map<string, number>();
  const add = (value: string | null) => {
    if (value) values.set(value, (values.get(value) ?? 0) + 1);
  };
  for (const peers of peerLists) {
    for (const peer of peers) {
      if (key === "os") add(peer.os);
      else if (key === "country") add(peer.country_code);
      else if (key === "city") add(peer.city_name);
      else {
        const { groups } = peer;
        for (let k = 0; k < groups.length; k++) {
          const name = groups[k].name;
          let earlier = false;
          for (let e = 0; e < k && !earlier; e++) earlier = groups[e].name === name;
          if (!earlier) add(name);
        }
      }
    }
  }
  return values;
}

/** The known values of a key; asked only for the key being typed. */
export type ValuesOf = (key: ValueKey) => ReadonlyMap<string, number>;

/** A value as a filter term writes it: quoted where it holds a space. */
function written(value: string): string {
  return value.includes(" ") ? `"${value}"` : value;
}

/**
 * The choices for the term the caret stands in (or at the end of), or null
 * when there are none: a term that starts a key, from two letters on, is
 * offered the keys; a key and ":" the values it knows that hold what is
 * typed after it, most common first. Values with a quote in them cannot be
 * written as a term and are not offered.
 */
export function completionAt(text: string, caret: number, valuesOf: ValuesOf): Completion | null {
  const span = termSpans(text).find((term) => term.start <= caret && caret <= term.end);
  if (!span) return null;
  const sign = text[span.start] === "-" ? "-" : "";
  if (!span.key || caret < span.valueStart!) {
    const typed = text.slice(span.start + sign.length, caret).toLowerCase();
    if (typed.length < KEY_LETTERS_FIRST) return null;
    const choices = FILTER_KEYS.filter((key) => key.startsWith(typed)).map((key) => ({
      label: `${key}:`,
      text: `${sign}${key}:`,
    }));
    const end = span.key ? span.valueStart! : span.end;
    return choices.length > 0 ? { start: span.start, end, choices } : null;
  }
  const typed = text.slice(span.valueStart, caret).replaceAll('"', "").toLowerCase();
  const term = (value: string) => `${sign}${span.key}:${written(value)}`;
  let choices: CompletionChoice[];
  if (span.key === "is") {
    choices = IS_VALUES.filter((value) => value.startsWith(typed)).map((value) => ({
      label: value,
      text: term(value),
    }));
  } else if (span.key === "group" || span.key === "os" || span.key === "country" || span.key === "city") {
    choices = [...valuesOf(span.key)]
      .filter(([value]) => !value.includes('"') && value.toLowerCase().includes(typed))
      .sort(([a, countA], [b, countB]) => countB - countA || (a < b ? -1 : a > b ? 1 : 0))
      .slice(0, CHOICES_AT_MOST)
      .map(([value, count]) => ({ label: value, count, text: term(value) }));
  } else {
    return null;
  }
  return choices.length > 0 ? { start: span.start, end: span.end, choices } : null;
}

/**
 * The search text with `choice` in the completion's place, and where the
 * caret goes: after a key, straight on to its value; after a value, past a
 * space, ready for the next term.
 */
export function applyCompletion(
  text: string,
  completion: Completion,
  choice: CompletionChoice,
): { text: string; caret: number } {
  const after = text.slice(completion.end);
  const isValue = !choice.text.endsWith(":");
  const inserted = isValue && !after.startsWith(" ") ? `${choice.text} ` : choice.text;
  const caret = completion.start + inserted.length + (isValue && after.startsWith(" ") ? 1 : 0);
  return { text: text.slice(0, completion.start) + inserted + after, caret };
}
