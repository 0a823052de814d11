// Which peers an export writes: those the list shows now, each once, in the
// order each is first shown. Folding a section hides its rows, not its peers,
// so the peers of folded sections count too.

import { unscopedId } from "../allAccounts";
import type { Section } from "../types";
import type { ExportAccount, ExportPeer } from "./forms";

/**
 * The peers of `sections`. `accounts` is given in the view of all accounts,
 * whose peer ids carry their account's: each peer then gets its own id back
 * and the account it belongs to.
 */
export function shownPeers(sections: readonly Section[], accounts?: ReadonlyMap<string, string>): ExportPeer[] {
  const seen = new Set<string>();
  const peers: ExportPeer[] = [];
  for (const section of sections) {
    for (const peer of section.peers) {
      if (seen.has(peer.id)) continue;
      seen.add(peer.id);
      if (!accounts) {
        peers.push({ peer, shownId: peer.id });
        continue;
      }
      const scoped = unscopedId(peer.id);
      const account: ExportAccount | undefined = scoped
        ? { id: scoped.accountId, name: accounts.get(scoped.accountId) ?? scoped.accountId }
        : undefined;
      peers.push({ peer: scoped ? { ...peer, id: scoped.id } : peer, shownId: peer.id, account });
    }
  }
  return peers;
}
