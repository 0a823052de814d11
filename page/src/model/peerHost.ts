// The host a peer action reaches: the peer's DNS label where it has one, else
// its IPv4 address. Both come from the server, so each is checked before an
// action may use it; the native side checks again.

import type { Peer } from "./types";

/** The longest DNS name. */
export const HOST_MAX = 253;

export type PeerHost = { host: string } | { problem: string };

const IPV4_PART = "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])";
const IPV4 = new RegExp(`^${IPV4_PART}(\\.${IPV4_PART}){3}$`);
const NAME = /^[A-Za-z0-9.-]+$/;

/** Why `host` cannot be reached by an action, or null when it can. */
export function hostProblem(host: string): string | null {
  if (host === "") return "The peer has no address";
  if (IPV4.test(host)) return null;
  // A leading '-' would read as an option to ssh ("-oProxyCommand=…").
  if (host.startsWith("-")) return "The peer's DNS name starts with '-'";
  if (host.length > HOST_MAX) return `The peer's DNS name is longer than ${HOST_MAX} characters`;
  if (!NAME.test(host)) return "The peer's DNS name holds characters other than letters, digits, '-' and '.'";
  return null;
}

/**
 * The peer's DNS label when it has one, else its IPv4 address. A label that
 * fails the check gives its problem: the actions never fall back to the
 * address, so a hostile label cannot be reached some other way.
 */
export function peerHost(peer: Pick<Peer, "dns_label" | "ip">): PeerHost {
  const host = peer.dns_label || peer.ip || "";
  const problem = hostProblem(host);
  return problem === null ? { host } : { problem };
}

/**
 * The text "Copy SSH command" copies: with the note's port and user where it
 * sets them (checked as the note was kept), else the user's ~/.ssh/config
 * decides them. Nothing is quoted: no part can hold a space or a quote.
 */
export function sshCommand(host: string, login: { user?: string | null; port?: number | null } = {}): string {
  const port = login.port ? `-p ${login.port} ` : "";
  return `ssh ${port}${login.user ? `${login.user}@` : ""}${host}`;
}
