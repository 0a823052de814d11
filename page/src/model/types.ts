// Records as the native side delivers them.

export interface PeerGroup {
  id: string;
  name: string;
  peers_count: number | null;
}

export interface Peer {
  id: string;
  name: string;
  hostname: string | null;
  ip: string | null;
  ipv6: string | null;
  connected: boolean;
  last_seen: string | null;
  os: string | null;
  dns_label: string | null;
  groups: PeerGroup[];
  version: string | null;
  city_name: string | null;
  country_code: string | null;
}

export type SectionKind = "favorites" | "group" | "ungrouped" | "account";

/** What the heading of an account's block in the "All accounts" view tells. */
export interface AccountBlock {
  connected: number;
  total: number;
  /** The line under the heading: the account's counts and time, its failure, or "No matches." */
  line: string;
  /** Whether `line` tells a failure. */
  failing: boolean;
}

export interface Section {
  id: string;
  title: string;
  peers: Peer[];
  kind: SectionKind;
  /** Only for kind "account": the heading's counts and line. */
  account?: AccountBlock;
}

export interface Credentials {
  apiUrl: string;
  token: string;
}
