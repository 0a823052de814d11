// Filter terms in the search text ("os:linux", "-is:offline",
// group:"CI Runners") and what they ask of a peer. Everything else in the
// text is plain search, matched as one piece as the plain search matches.

import { compareAgentVersions, parseAgentVersion } from "./agentVersion";
import { readLastSeen } from "./lastSeenTime";
import type { Peer } from "./types";

export const FILTER_KEYS = ["is", "group", "os", "country", "city", "version", "seen", "note"] as const;
export type FilterKey = (typeof FILTER_KEYS)[number];

export const IS_VALUES = ["connected", "offline", "favorite", "watched", "outdated", "new"] as const;
export type IsValue = (typeof IS_VALUES)[number];

/** The keys whose value is found as a part of a peer's text. */
export type TextKey = "group" | "os" | "country" | "city" | "note";

export type VersionOperator = "<" | "<=" | ">" | ">=" | "=";

export type Filter =
  | { key: "is"; value: IsValue }
  | { key: TextKey; value: string }
  | { key: "version"; operator: VersionOperator; version: number[] }
  | { key: "seen"; operator: "<" | ">"; withinMs: number };

export interface FilterTerm {
  filter: Filter;
  negated: boolean;
}

export interface ParsedSearch {
  /** The plain search: the text itself when it holds no filter term, else its other terms joined by one space. */
  plain: string;
  filters: FilterTerm[];
}

/** One term of the text, as the completion sees it. */
export interface TermSpan {
  start: number;
  end: number;
  /** For a term that starts with a key and ":", the key and where its value starts. */
  key?: FilterKey;
  negated?: boolean;
  valueStart?: number;
  /** The value with its quotes taken out. */
  value?: string;
}

const KEY_AT = new RegExp(`(-?)(${FILTER_KEYS.join("|")}):`, "iy");
const VERSION_VALUE = /^(<=|>=|<|>|=)?(.+)$/;
const SEEN_VALUE = /^([<>])(\d{1,6})([mhd])$/;
const UNIT_MS = { m: 60_000, h: 3_600_000, d: 86_400_000 } as const;

/**
 * The terms of `text`: pieces between spaces, except that a term that
 * starts with a key and ":" (after an optional "-") runs on through spaces
 * inside quotes. An unclosed quote runs to the end of the text.
 */
export function termSpans(text: string): TermSpan[] {
  const spans: TermSpan[] = [];
  let at = 0;
  while (at < text.length) {
    if (text[at] === " ") {
      at++;
      continue;
    }
    KEY_AT.lastIndex = at;
    const keyed = KEY_AT.exec(text);
    if (!keyed) {
      const end = text.indexOf(" ", at);
      const stop = end < 0 ? text.length : end;
      spans.push({ start: at, end: stop });
      at = stop;
      continue;
    }
    const valueStart = at + keyed[0].length;
    let value = "";
    let quoted = false;
    let end = valueStart;
    for (; end < text.length; end++) {
      const char = text[end];
      if (char === '"') quoted = !quoted;
      else if (char === " " && !quoted) break;
      else value += char;
    }
    spans.push({
      start: at,
      end,
      key: keyed[2].toLowerCase() as FilterKey,
      negated: keyed[1] === "-",
      valueStart,
      value,
    });
    at = end;
  }
  return spans;
}

/** The filter a key and value ask for; null for a value that cannot be read. */
function filterOf(key: FilterKey, value: string): Filter | null {
  if (value === "") return null;
  switch (key) {
    case "is": {
      const wanted = value.toLowerCase();
      return (IS_VALUES as readonly string[]).includes(wanted) ? { key, value: wanted as IsValue } : null;
    }
    case "version": {
      const [, operator = "=", text] = VERSION_VALUE.exec(value)!;
      const version = parseAgentVersion(text);
      return version ? { key, operator: operator as VersionOperator, version } : null;
    }
    case "seen": {
      const parts = SEEN_VALUE.exec(value.toLowerCase());
      if (!parts) return null;
      return {
        key,
        operator: parts[1] as "<" | ">",
        withinMs: Number(parts[2]) * UNIT_MS[parts[3] as keyof typeof UNIT_MS],
      };
    }
    default:
      return { key, value: value.toLowerCase() };
  }
}

/**
 * Splits a search text into its filter terms and its plain search. A term
 * whose key is unknown or whose value cannot be read stays plain text, as
 * it was typed.
 */
export function parseSearch(text: string): ParsedSearch {
  // Every filter term holds a ":": most searches are decided here.
  if (!text.includes(":")) return { plain: text, filters: [] };
  const filters: FilterTerm[] = [];
  const plain: string[] = [];
  for (const span of termSpans(text)) {
    const filter = span.key ? filterOf(span.key, span.value!) : null;
    if (filter) filters.push({ filter, negated: span.negated! });
    else plain.push(text.slice(span.start, span.end));
  }
  return filters.length === 0 ? { plain: text, filters } : { plain: plain.join(" "), filters };
}

/** What the filters read besides the peer itself, for one account's list. */
export interface FilterContext {
  favoriteIds: ReadonlySet<string>;
  watchedIds: ReadonlySet<string>;
  /** The newest readable version among the account's peers; null when none has one. */
  newestVersion: number[] | null;
  /** The user's note on a peer; undefined for none. */
  noteOf(peerId: string): string | undefined;
  /** Whether the peer joined lately; false for every peer while nothing tells. */
  isNew(peerId: string): boolean;
  /** The time "seen:" counts back from, in milliseconds since the epoch. */
  now: number;
}

/** The newest readable version among `peers`, for "is:outdated". */
export function newestVersionOf(peers: readonly Peer[]): number[] | null {
  let newest: number[] | null = null;
  for (const peer of peers) {
    const version = parseAgentVersion(peer.version);
    if (version && (!newest || compareAgentVersions(version, newest) > 0)) newest = version;
  }
  return newest;
}

function holds(text: string | null | undefined, part: string): boolean {
  return text != null && text.toLowerCase().includes(part);
}

function compares(operator: VersionOperator, sign: number): boolean {
  switch (operator) {
    case "<":
      return sign < 0;
    case "<=":
      return sign <= 0;
    case ">":
      return sign > 0;
    case ">=":
      return sign >= 0;
    case "=":
      return sign === 0;
  }
}

/** Whether `peer` meets one filter, before any negation. */
export function meetsFilter(peer: Peer, filter: Filter, context: FilterContext): boolean {
  switch (filter.key) {
    case "is":
      switch (filter.value) {
        case "connected":
          return peer.connected;
        case "offline":
          return !peer.connected;
        case "favorite":
          return context.favoriteIds.has(peer.id);
        case "watched":
          return context.watchedIds.has(peer.id);
        case "new":
          return context.isNew(peer.id);
        case "outdated": {
          const version = parseAgentVersion(peer.version);
          return (
            version !== null &&
            context.newestVersion !== null &&
            compareAgentVersions(version, context.newestVersion) < 0
          );
        }
      }
      break;
    case "group":
      return peer.groups.some((group) => holds(group.name, filter.value));
    case "os":
      return holds(peer.os, filter.value);
    case "country":
      return holds(peer.country_code, filter.value);
    case "city":
      return holds(peer.city_name, filter.value);
    case "note":
      return holds(context.noteOf(peer.id), filter.value);
    case "version": {
      const version = parseAgentVersion(peer.version);
      return version !== null && compares(filter.operator, compareAgentVersions(version, filter.version));
    }
    case "seen": {
      const seen = readLastSeen(peer.last_seen, context.now);
      if (seen === null) return false;
      const ago = context.now - seen;
      return filter.operator === "<" ? ago < filter.withinMs : ago > filter.withinMs;
    }
  }
  return false;
}

/** Whether `peer` meets every term: all of them, each negated where it says so. */
export function meetsFilters(peer: Peer, terms: readonly FilterTerm[], context: FilterContext): boolean {
  for (const term of terms) if (meetsFilter(peer, term.filter, context) === term.negated) return false;
  return true;
}
