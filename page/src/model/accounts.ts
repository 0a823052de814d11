// The accounts the user is signed in to: how the settings file lists them,
// and the names the page shows for them.
//
// One account needs no more than "credentials", which names it, and
// "favorites" and "watched", its lists. A member "accounts" is written only
// from a second account on:
//
//   "accounts": { "active": "2", "list": [
//     { "apiUrl": "https://a", "id": "1", "name": "Work" },
//     { "apiUrl": "https://a", "favorites": [], "id": "2", "keyed": true, "watched": [] } ] }
//
// "credentials" names the active account's URL, so that a reader that knows
// only "credentials" signs in to that account. The first account of the list
// keeps its lists in "favorites" and "watched"; every further one in its
// entry. So do "notifyJoinLeave" (true) and "notifyAfter" (minutes), each
// present only when it differs from its default: off and at once.
// An account is "keyed" when another account at the same URL holds that
// URL's plain keyring item and kept list: its own carry its id. A later entry
// at a URL that the file does not mark "keyed": true (a hand-edited copy) is
// keyed all the same, by its place after the first.

import { plainLine } from "./displayName";
import { isNonEmptyText, isObject, textsIn } from "./json";
import { isNotifyAfter, type NotifyAfter } from "./watch";

export interface AccountEntry extends AccountNotices {
  id: string;
  apiUrl: string;
  /** The name the user gave it; null: it goes by its server's name. */
  name: string | null;
  /** Its keyring item and kept list are told apart by its id. */
  keyed: boolean;
  /**
   * Keyed by its place alone: an earlier entry at its URL is not keyed, and
   * the file does not mark this one. Without a token of its own it waits for
   * a sign-in again rather than leaving the list.
   */
  keyedByOrder: boolean;
  favorites: string[];
  watched: string[];
}

/** The members of the settings file that hold the accounts, as read (undefined when absent). */
export interface AccountMembers {
  credentials?: unknown;
  favorites?: unknown;
  watched?: unknown;
  notifyJoinLeave?: unknown;
  notifyAfter?: unknown;
  accounts?: unknown;
}

/** The top-level lists and choices: the first account's, or, signed out, those the next sign-in takes. */
export interface AccountsRead extends AccountLists {
  /** In menu order; the first one owns the top-level lists. */
  entries: AccountEntry[];
  /** The account to show; null when there is none. */
  activeId: string | null;
  /** Whether the "All accounts" view was chosen. */
  allView: boolean;
}

/** What the native side accepts as an account id. */
const ACCOUNT_ID = /^[A-Za-z0-9_-]{1,64}$/;
/** The id of an account the file does not list: the one of a file without the "accounts" member. */
export const FIRST_ACCOUNT_ID = "1";
/** The value of "view" in the "accounts" member for the "All accounts" view. */
const ALL_VIEW = "all";
/** Longest name the user can give an account, in characters. */
export const ACCOUNT_NAME_MAX = 40;

export function isAccountId(value: unknown): value is string {
  return typeof value === "string" && ACCOUNT_ID.test(value);
}

/** The smallest whole number, as text, that no entry has as its id. */
export function nextAccountId(entries: readonly { id: string }[]): string {
  const used = new Set(entries.map((entry) => entry.id));
  let n = 1;
  while (used.has(String(n))) n++;
  return String(n);
}

/** The entries of an "accounts" member that the page can use; null when there is no usable list. */
function listedEntries(member: unknown): { entries: AccountEntry[]; active: unknown; view: unknown } | null {
  if (!isObject(member) || !Array.isArray(member.list)) return null;
  const entries: AccountEntry[] = [];
  const ids = new Set<string>();
  const plainUrls = new Set<string>();
  for (const item of member.list) {
    // An entry that cannot name its keyring item is left out rather than guessed at.
    if (!isObject(item) || !isAccountId(item.id) || ids.has(item.id) || !isNonEmptyText(item.apiUrl)) continue;
    ids.add(item.id);
    // A hand-edited file may list two entries at a URL without "keyed": true.
    // The first keeps the URL's plain item and kept list; a later one is told
    // apart by its id, so that it never reaches or deletes the first one's.
    const keyedByOrder = item.keyed !== true && plainUrls.has(item.apiUrl);
    const keyed = item.keyed === true || keyedByOrder;
    if (!keyed) plainUrls.add(item.apiUrl);
    entries.push({
      id: item.id,
      apiUrl: item.apiUrl,
      name: isNonEmptyText(item.name) ? cleanAccountName(item.name) : null,
      keyed,
      keyedByOrder,
      favorites: Array.isArray(item.favorites) ? (item.favorites as string[]) : [],
      watched: textsIn(item.watched),
      ...noticesIn(item),
    });
  }
  return entries.length > 0 ? { entries, active: member.active, view: member.view } : null;
}

/**
 * The accounts as the file holds them. "credentials" has the last word on
 * which account is active, since a program that knows only "credentials" may
 * have signed in since: an entry at its URL that is not keyed, else a new
 * entry for it.
 */
export function readAccounts(members: AccountMembers): AccountsRead {
  // The favourites as stored; of the watched ids, the texts.
  const favorites = Array.isArray(members.favorites) ? (members.favorites as string[]) : [];
  const watched = textsIn(members.watched);
  const credentials = members.credentials;
  const activeUrl = isObject(credentials) && isNonEmptyText(credentials.apiUrl) ? credentials.apiUrl : null;
  const listed = listedEntries(members.accounts);
  const lists: AccountLists = { favorites, watched, ...noticesIn(members) };

  if (!listed) {
    if (activeUrl === null) return { entries: [], activeId: null, allView: false, ...lists };
    const only: AccountEntry = {
      id: FIRST_ACCOUNT_ID,
      apiUrl: activeUrl,
      name: null,
      keyed: false,
      keyedByOrder: false,
      ...lists,
    };
    return { entries: [only], activeId: only.id, allView: false, ...lists };
  }

  const entries = listed.entries;
  const { notifyJoinLeave: _, notifyAfter: __, ...first } = entries[0];
  entries[0] = { ...first, ...lists };
  const named = entries.find((entry) => entry.id === listed.active);
  let activeId: string;
  if (activeUrl === null) {
    activeId = (named ?? entries[0]).id;
  } else if (named?.apiUrl === activeUrl) {
    activeId = named.id;
  } else {
    const plain = entries.find((entry) => entry.apiUrl === activeUrl && !entry.keyed);
    if (plain) {
      activeId = plain.id;
    } else {
      const added: AccountEntry = {
        id: nextAccountId(entries),
        apiUrl: activeUrl,
        name: null,
        keyed: false,
        keyedByOrder: false,
        favorites: [],
        watched: [],
      };
      entries.push(added);
      activeId = added.id;
    }
  }
  return { entries, activeId, allView: listed.view === ALL_VIEW, ...lists };
}

/**
 * The "accounts" member for the entries, or undefined when the file needs
 * none: one account whose keyring item is the URL's plain one (or none).
 */
export function accountsMember(
  entries: readonly AccountEntry[],
  activeId: string | null,
  allView: boolean,
): Record<string, unknown> | undefined {
  if (entries.length === 0 || (entries.length === 1 && !entries[0].keyed)) return undefined;
  const plainUrls = new Set<string>();
  const list = entries.map((entry, i) => {
    const item: Record<string, unknown> = { id: entry.id, apiUrl: entry.apiUrl };
    if (entry.name !== null) item.name = entry.name;
    // An entry keyed by its place stays unmarked while its place still keys
    // it, so that the next start tells it from a keyed account whose token
    // is gone. Without the entry before it, it is marked: its key is its id,
    // never the URL's plain item.
    if (entry.keyed && !(entry.keyedByOrder && plainUrls.has(entry.apiUrl))) item.keyed = true;
    if (!entry.keyed) plainUrls.add(entry.apiUrl);
    // The first account's lists are the top-level ones.
    if (i > 0) {
      item.favorites = entry.favorites;
      item.watched = entry.watched;
      Object.assign(item, noticesIn(entry));
    }
    return item;
  });
  const member: Record<string, unknown> = { active: activeId ?? entries[0].id, list };
  if (allView) member.view = ALL_VIEW;
  return member;
}

/** A name as typed for an account: one line, trimmed, at most ACCOUNT_NAME_MAX characters; null when empty. */
export function cleanAccountName(text: string): string | null {
  const chars = Array.from(plainLine(text).trim());
  const name = chars.slice(0, ACCOUNT_NAME_MAX).join("").trim();
  return name === "" ? null : name;
}

export interface NamedAccount {
  name: string | null;
  /** The server's display name, as the last refresh or the URL gave it. */
  serverName: string;
}

/**
 * The name shown for each account, in order. One account goes by its
 * server's name, even when it was given one: there is nothing to tell it
 * from. From two on, each goes by the name given to it or its server's, and a
 * later account whose name an earlier one already shows gets its number:
 * "Velmora Cloud", "Velmora Cloud (2)".
 */
export function accountNames(accounts: readonly NamedAccount[]): string[] {
  if (accounts.length === 1) return [accounts[0].serverName];
  const seen = new Map<string, number>();
  const shown = new Set<string>();
  return accounts.map((account) => {
    const base = account.name ?? account.serverName;
    let count = (seen.get(base) ?? 0) + 1;
    let name = count === 1 ? base : `${base} (${count})`;
    // A name given as "Velmora Cloud (2)" does not make two alike.
    while (shown.has(name)) name = `${base} (${++count})`;
    seen.set(base, count);
    shown.add(name);
    return name;
  });
}

/**
 * An account the page is signed in to: its credentials, and how it is
 * stored. One record per sign-in, never changed: answers that arrive for a
 * record no longer signed in are dropped by its identity.
 */
export interface Account {
  id: string;
  apiUrl: string;
  /**
   * Null while this computer holds no token for it: a hand-edited copy of an
   * entry at a URL, given a key of its own. Nothing is asked of its server
   * until it signs in again.
   */
  token: string | null;
  /** Its keyring item and kept list are told apart by its id. */
  keyed: boolean;
}

/**
 * Whose keyring item and kept list: the account's URL, and "" for the first
 * account at the URL (the URL's plain item and kept list, as with one
 * account) or the id of a further one. No two accounts read from one file
 * share a key.
 */
export interface AccountKey {
  apiUrl: string;
  account: string;
}

export function accountKey({ apiUrl, id, keyed }: Pick<Account, "apiUrl" | "id" | "keyed">): AccountKey {
  return { apiUrl, account: keyed ? id : "" };
}

/**
 * What an account asks to be notified of besides its watched peers; a choice
 * is absent while it is the default (off; at once).
 */
export interface AccountNotices {
  /** "Notify when peers join or leave". */
  notifyJoinLeave?: true;
  /** "Notify after": minutes a watched peer's disconnect lasts before it is told. */
  notifyAfter?: Exclude<NotifyAfter, 0>;
}

/** The choices of `from` that differ from their defaults; anything else is left out. */
export function noticesIn(from: { notifyJoinLeave?: unknown; notifyAfter?: unknown }): AccountNotices {
  const notices: AccountNotices = {};
  if (from.notifyJoinLeave === true) notices.notifyJoinLeave = true;
  if (isNotifyAfter(from.notifyAfter) && from.notifyAfter !== 0) notices.notifyAfter = from.notifyAfter;
  return notices;
}

/** The ids and the notices an account keeps in the settings. */
export interface AccountLists extends AccountNotices {
  favorites: string[];
  watched: string[];
}
