// Peer records for the tests.

import type { Peer, PeerGroup, Section } from "../model/types";

export function peer(id: string, fields: Partial<Peer> = {}): Peer {
  return {
    id,
    name: id,
    hostname: null,
    ip: null,
    ipv6: null,
    connected: false,
    last_seen: null,
    os: null,
    dns_label: null,
    groups: [],
    version: null,
    city_name: null,
    country_code: null,
    ...fields,
  };
}

export function group(id: string, name = id): PeerGroup {
  return { id, name, peers_count: null };
}

export function section(id: string, title: string, peers: Peer[], kind: Section["kind"] = "group"): Section {
  return { id, title, peers, kind };
}
