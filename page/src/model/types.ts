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

export type SectionKind = "favorites" | "group" | "ungrouped";

export interface Section {
  id: string;
  title: string;
  peers: Peer[];
  kind: SectionKind;
}

export interface Credentials {
  apiUrl: string;
  token: string;
}
