// The four forms an export writes the shown peers in. Every text in a record
// comes from the server, so each form states what keeps a hostile one from
// becoming a formula, a directive or a host of its own.

import { hostProblem } from "../peerHost";
import type { Peer } from "../types";

export type ExportForm = "csv" | "json" | "ssh_config" | "hosts";

/** The SSH user and port of a peer's note, where one is set. */
export interface PeerNote {
  user?: string;
  port?: number;
}

/** The note of the peer with this id (as the shown sections carry it), or undefined. */
export type NoteLookup = (peerId: string) => PeerNote | undefined;

export interface ExportAccount {
  id: string;
  name: string;
}

export interface ExportPeer {
  /** The peer with its own id, as its account's list has it. */
  peer: Peer;
  /** The id the shown sections carry, which the notes are looked up by. */
  shownId: string;
  /** Given in the view of all accounts: the account the peer belongs to. */
  account?: ExportAccount;
}

/** Why peers were left out of a form. */
export type LeftOutReason = "not-one-word" | "no-address";

export interface ExportResult {
  text: string;
  written: number;
  leftOut: Partial<Record<LeftOutReason, number>>;
}

/** The keys of a peer record, in the order its JSON has them. */
export const PEER_KEYS = [
  "id",
  "name",
  "hostname",
  "ip",
  "ipv6",
  "connected",
  "last_seen",
  "os",
  "dns_label",
  "groups",
  "version",
  "city_name",
  "country_code",
] as const satisfies readonly (keyof Peer)[];

export function exportText(form: ExportForm, peers: readonly ExportPeer[], noteOf: NoteLookup): ExportResult {
  switch (form) {
    case "csv":
      return { text: csv(peers), written: peers.length, leftOut: {} };
    case "json":
      return { text: json(peers), written: peers.length, leftOut: {} };
    case "ssh_config":
      return sshConfig(peers, noteOf);
    case "hosts":
      return hosts(peers);
  }
}

// ---- CSV (RFC 4180) ----

/** Spreadsheets read a cell starting with one of these as a formula. */
const FORMULA_START = /^[=+\-@\t\r]/;

export function csvCell(text: string): string {
  const guarded = FORMULA_START.test(text) ? `'${text}` : text;
  return /[",\r\n]/.test(guarded) ? `"${guarded.replace(/"/g, '""')}"` : guarded;
}

function csvValue(peer: Peer, key: (typeof PEER_KEYS)[number]): string {
  const value = peer[key];
  if (key === "groups") return peer.groups.map((group) => group.name).join("; ");
  if (value === null) return "";
  return String(value);
}

/** A header row of the keys (led by "account" in the view of all accounts), then a row per peer; CRLF after each. */
export function csv(peers: readonly ExportPeer[]): string {
  const withAccount = peers.some((entry) => entry.account !== undefined);
  const header = withAccount ? ["account", ...PEER_KEYS] : [...PEER_KEYS];
  const rows = [header.map(csvCell).join(",")];
  for (const { peer, account } of peers) {
    const cells = PEER_KEYS.map((key) => csvValue(peer, key));
    if (withAccount) cells.unshift(account?.name ?? "");
    rows.push(cells.map(csvCell).join(","));
  }
  return rows.map((row) => `${row}\r\n`).join("");
}

// ---- JSON ----

/** The records as the list has them, keys in their order, led by "account" in the view of all accounts. */
export function json(peers: readonly ExportPeer[]): string {
  const records = peers.map(({ peer, account }) => {
    const record: Record<string, unknown> = account ? { account: account.name } : {};
    for (const key of PEER_KEYS) {
      record[key] =
        key === "groups"
          ? peer.groups.map((group) => ({ id: group.id, name: group.name, peers_count: group.peers_count }))
          : peer[key];
    }
    return record;
  });
  return `${JSON.stringify(records, null, 2)}\n`;
}

// ---- Comments of ssh_config and hosts ----

/** The longest name a comment line carries. */
const COMMENT_MAX = 200;

/**
 * Whether `text` may stand after "# " on a line of its own: one line of
 * printable characters, with no control, format (bidirectional overrides
 * such as U+202E) or separator characters that could end the line or hide
 * what follows it.
 */
export function commentSafe(text: string): boolean {
  return text.length > 0 && text.length <= COMMENT_MAX && !/[\p{Cc}\p{Cf}\p{Zl}\p{Zp}\p{Co}\p{Cn}\p{Cs}]/u.test(text);
}

/** "# account: Home", or by its number where the name is not safe on a comment line. */
function accountComment(account: ExportAccount): string {
  return commentSafe(account.name) ? `# account: ${account.name}` : `# account ${account.id}`;
}

/**
 * Each peer's lines, with each account's comment line before its first peer,
 * for the forms without columns; `blockGap`: a blank line between peers.
 */
function withAccountLines(
  peers: readonly ExportPeer[],
  line: (entry: ExportPeer) => string[] | null,
  blockGap = false,
): { lines: string[]; written: number; skipped: ExportPeer[] } {
  const lines: string[] = [];
  const skipped: ExportPeer[] = [];
  let written = 0;
  let lastAccount: string | undefined;
  for (const entry of peers) {
    const own = line(entry);
    if (own === null) {
      skipped.push(entry);
      continue;
    }
    if (entry.account && entry.account.id !== lastAccount) {
      lastAccount = entry.account.id;
      if (lines.length > 0) lines.push("");
      lines.push(accountComment(entry.account));
    } else if (blockGap && lines.length > 0) {
      lines.push("");
    }
    lines.push(...own);
    written++;
  }
  return { lines, written, skipped };
}

function leftOutOf(skipped: readonly ExportPeer[], reason: (entry: ExportPeer) => LeftOutReason) {
  const leftOut: Partial<Record<LeftOutReason, number>> = {};
  for (const entry of skipped) {
    const why = reason(entry);
    leftOut[why] = (leftOut[why] ?? 0) + 1;
  }
  return leftOut;
}

const DOTTED_QUAD = /^\d{1,3}(\.\d{1,3}){3}$/;
const IPV4_PART = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
const IPV4 = new RegExp(`^${IPV4_PART}(\\.${IPV4_PART}){3}$`);

/** The peer's IPv4 address where it is one, else null. The host check takes "300.1.1.1" as a name. */
function ipv4Of(peer: Peer): string | null {
  const ip = peer.ip ?? "";
  return IPV4.test(ip) ? ip : null;
}

/** The peer's DNS label where it passes the host check and is a name, not an address; else null. */
function labelOf(peer: Peer): string | null {
  const label = peer.dns_label ?? "";
  return label !== "" && !DOTTED_QUAD.test(label) && hostProblem(label) === null ? label : null;
}

const hasNoAddress = (peer: Peer) => !peer.dns_label && !peer.ip;

// ---- ssh_config ----

const SSH_USER = /^[a-z_][a-z0-9_.-]{0,31}$/;

/** The user and port directives of a note, each only where it is one plain word. */
function noteLines(note: PeerNote | undefined): string[] {
  const lines: string[] = [];
  if (note?.user !== undefined && SSH_USER.test(note.user)) lines.push(`  User ${note.user}`);
  if (note?.port !== undefined && Number.isInteger(note.port) && note.port >= 1 && note.port <= 65535) {
    lines.push(`  Port ${note.port}`);
  }
  return lines;
}

/**
 * A `Host` block per peer: its DNS label where it passes the host check, else
 * its IPv4 address, as both the pattern and HostName. A host that is neither
 * leaves the peer out; the name goes only into a comment line, and only
 * where it is safe there.
 */
export function sshConfig(peers: readonly ExportPeer[], noteOf: NoteLookup): ExportResult {
  const { lines, written, skipped } = withAccountLines(
    peers,
    ({ peer, shownId }) => {
      const host = labelOf(peer) ?? ipv4Of(peer);
      if (host === null) return null;
      const block = commentSafe(peer.name) ? [`# ${peer.name}`] : [];
      block.push(`Host ${host}`, `  HostName ${host}`, ...noteLines(noteOf(shownId)));
      return block;
    },
    true,
  );
  const text = lines.map((line) => `${line}\n`).join("");
  return {
    text,
    written,
    leftOut: leftOutOf(skipped, ({ peer }) => (hasNoAddress(peer) ? "no-address" : "not-one-word")),
  };
}

// ---- hosts ----

/** A line per peer: its IPv4 address, then its DNS label; a peer without both, or with a label that fails the host check, is left out. */
export function hosts(peers: readonly ExportPeer[]): ExportResult {
  const { lines, written, skipped } = withAccountLines(peers, ({ peer }) => {
    const ip = ipv4Of(peer);
    const label = labelOf(peer);
    return ip !== null && label !== null ? [`${ip} ${label}`] : null;
  });
  const text = lines.map((line) => `${line}\n`).join("");
  const reason = ({ peer }: ExportPeer): LeftOutReason => (!peer.dns_label || !peer.ip ? "no-address" : "not-one-word");
  return { text, written, leftOut: leftOutOf(skipped, reason) };
}
