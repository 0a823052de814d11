// The list kept from an earlier run: saved after each applied answer, shown
// only when a refresh fails before this run has had a list of its own.

import { useMemo, useRef } from "preact/hooks";
import type { Credentials, Peer } from "../model/types";
import { createKeptListStore, type KeptList, type KeptListStore } from "../native/keptList";

/** Over `given`, or over a store of its own through the real bridge. */
export function useKeptList(given?: KeptListStore) {
  const store = useMemo(() => given ?? createKeptListStore(), []);
  // The credentials whose list from the server is on screen, and those whose
  // kept list was already looked for: it is looked for once.
  const live = useRef<Credentials | null>(null);
  const looked = useRef<Credentials | null>(null);
  return useMemo(
    () => ({
      /** An answer of the server was applied: it is the list to keep. */
      applied(credentials: Credentials, peers: readonly Peer[]) {
        live.current = credentials;
        store.save(credentials.apiUrl, peers);
      },
      /**
       * A refresh failed: the kept list to show in its place, or null when
       * this run already has a list for the credentials, none is kept, or an
       * answer came in while it was read.
       */
      async failed(credentials: Credentials, stillActive: () => boolean): Promise<KeptList | null> {
        if (live.current === credentials || looked.current === credentials) return null;
        looked.current = credentials;
        const kept = await store.load(credentials.apiUrl);
        return kept && stillActive() && live.current !== credentials ? kept : null;
      },
      /** The user signed out: the kept list goes with the credentials. */
      signedOut(credentials: Credentials) {
        live.current = null;
        looked.current = null;
        store.forget(credentials.apiUrl);
      },
    }),
    [store],
  );
}
