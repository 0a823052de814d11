// Peer records for the component tests.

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

/** A CSS value as the DOM gives it back, e.g. "#ffffff" as "rgb(255, 255, 255)". */
export function cssValue(property: string, value: string): string {
  const probe = document.createElement("div");
  probe.style.setProperty(property, value);
  return probe.style.getPropertyValue(property);
}

/** The drawn row of the peer named `name` (the first, when it stands in several sections). */
export function rowNamed(name: string, within: ParentNode = document): HTMLElement {
  const rows = [...within.querySelectorAll<HTMLElement>(".peer-row")];
  const found = rows.find((row) => row.querySelector(".peer-text > div")?.textContent === name);
  if (!found) throw new Error(`no row named ${name}`);
  return found;
}
