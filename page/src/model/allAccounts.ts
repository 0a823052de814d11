// The "All accounts" view: one list whose top-level blocks are the accounts,
// each holding its own sections. Every account has its own Favorites section,
// and peers of two accounts may share an id, so every section and peer id in
// the view carries its account's id.

import type { AccountBlock, Peer, Section } from "./types";

// Account ids are numbers ("1", "2", …), so the first separator ends one.
const SEPARATOR = "/";
// Scoped section ids start with a digit, so a block id never meets one.
const BLOCK_PREFIX = "account:";

/** The id of a section or peer of account `accountId` as the view carries it. */
export function scopedId(accountId: string, id: string): string {
  return `${accountId}${SEPARATOR}${id}`;
}

/** The account and its own id of a scoped id; null for an id that carries no account. */
export function unscopedId(scoped: string): { accountId: string; id: string } | null {
  const at = scoped.indexOf(SEPARATOR);
  if (at <= 0) return null;
  return { accountId: scoped.slice(0, at), id: scoped.slice(at + 1) };
}

/** The id of the block that heads an account's sections. */
export function accountBlockId(accountId: string): string {
  return `${BLOCK_PREFIX}${accountId}`;
}

/** The account whose block has this id; null for any other id. */
export function accountOfBlock(id: string): string | null {
  return id.startsWith(BLOCK_PREFIX) ? id.slice(BLOCK_PREFIX.length) : null;
}

/**
 * An account's sections with their ids and their peers' ids scoped. The
 * copies of sections and records that did not change are handed out again,
 * so that rows of unchanged peers are not drawn again after a refresh.
 */
export function createScopedSections(accountId: string): (sections: Section[]) => Section[] {
  const peers = new WeakMap<Peer, Peer>();
  const copies = new WeakMap<Section, Section>();
  let last: { input: Section[]; output: Section[] } | undefined;
  const scopedPeer = (peer: Peer) => {
    let copy = peers.get(peer);
    if (!copy) peers.set(peer, (copy = { ...peer, id: scopedId(accountId, peer.id) }));
    return copy;
  };
  return (input) => {
    if (last?.input === input) return last.output;
    const output = input.map((section) => {
      let copy = copies.get(section);
      if (!copy) {
        copy = { ...section, id: scopedId(accountId, section.id), peers: section.peers.map(scopedPeer) };
        copies.set(section, copy);
      }
      return copy;
    });
    last = { input, output };
    return output;
  };
}

/** One account of the view: its heading and its sections, already scoped. */
export interface AccountPart {
  accountId: string;
  name: string;
  block: AccountBlock;
  /** Whether its block is folded, hiding its sections. */
  collapsed: boolean;
  sections: Section[];
}

function sameBlock(a: Section, b: Section): boolean {
  const x = a.account!;
  const y = b.account!;
  return (
    a.title === b.title &&
    x.connected === y.connected &&
    x.total === y.total &&
    x.line === y.line &&
    x.failing === y.failing
  );
}

/**
 * The view's sections: each account's heading, then its sections unless its
 * block is folded. The heading is a section of kind "account" with no peers,
 * so the list places, draws and walks it as it does a section. The same list
 * while nothing in it changed, and the same heading while it reads the same.
 */
export function createAllAccountsSections(): (parts: AccountPart[]) => Section[] {
  let shown: Section[] = [];
  let headings = new Map<string, Section>();
  return (parts) => {
    const nextHeadings = new Map<string, Section>();
    const next: Section[] = [];
    for (const part of parts) {
      const id = accountBlockId(part.accountId);
      const fresh: Section = { id, title: part.name, peers: [], kind: "account", account: part.block };
      const earlier = headings.get(id);
      const heading = earlier && sameBlock(earlier, fresh) ? earlier : fresh;
      nextHeadings.set(id, heading);
      next.push(heading);
      if (!part.collapsed) next.push(...part.sections);
    }
    headings = nextHeadings;
    const unchanged = next.length === shown.length && next.every((section, i) => section === shown[i]);
    if (!unchanged) shown = next;
    return shown;
  };
}

/** The scoped ids of every account's list, in one list; the same list while none of them changed. */
export function createScopedIdUnion(): (
  lists: ReadonlyArray<{ accountId: string; ids: readonly string[] }>,
) => string[] {
  let inputs: ReadonlyArray<{ accountId: string; ids: readonly string[] }> = [];
  let union: string[] = [];
  return (lists) => {
    const same =
      lists.length === inputs.length &&
      lists.every((list, i) => list.accountId === inputs[i].accountId && list.ids === inputs[i].ids);
    if (same) return union;
    inputs = lists.map(({ accountId, ids }) => ({ accountId, ids }));
    union = lists.flatMap(({ accountId, ids }) => ids.map((id) => scopedId(accountId, id)));
    return union;
  };
}
