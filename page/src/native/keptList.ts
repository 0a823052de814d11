// The last applied answer of each account, handed to the native side once:
// it keeps the list in the user's cache folder, so that a start with the
// server out of reach has a list to show, and records what changed in the
// account's history in the state folder.

import { type Account, accountKey } from "../model/accounts";
import { afterIdle } from "../model/idle";
import { isNonEmptyText, isObject } from "../model/json";
import type { Peer } from "../model/types";
import { call, type Call } from "./commands";
import { createInTurn } from "./inTurn";

export interface KeptList {
  peers: Peer[];
  /** When the list was last saved or found unchanged. */
  savedAt: Date;
}

/**
 * Whose list: the account's URL, and "" for the first account at the URL or
 * the id of a further one.
 */
export interface KeptListPlace {
  apiUrl: string;
  account: string;
}

export interface KeptListStore {
  /**
   * Keeps `text`, the JSON text of an answer of "fetch_peers" that arrived
   * at `at` (ms since the epoch), as the place's list, and records it in the
   * place's history. The list on screen is what counts: a save that fails is
   * not reported, and waits for `retry` or the next save. Resolves with
   * whether this save landed: false for one that failed, or gave way to a
   * newer one before it was sent.
   */
  save(place: KeptListPlace, text: string, at: number): Promise<boolean>;
  /** Sends again the place's last save if it failed and no newer one came since. */
  retry(place: KeptListPlace): void;
  /** The kept list of the place, or null when there is none usable. Never rejects. */
  load(place: KeptListPlace): Promise<KeptList | null>;
  /** Removes the place's kept list and history (at sign-out); no save sent before it can land after it. */
  forget(place: KeptListPlace): void;
}

/** Where the account's list is kept. */
export function keptListPlace(account: Account): KeptListPlace {
  return accountKey(account);
}

/** An answer to keep: its text, and when it arrived. */
interface Answer {
  text: string;
  at: number;
}

function placeKey({ apiUrl, account }: KeptListPlace): string {
  return JSON.stringify([apiUrl, account]);
}

/** Whether a kept record can stand for a peer: the fields the list and its sections read. */
function isPeer(value: unknown): value is Peer {
  return (
    isObject(value) &&
    isNonEmptyText(value.id) &&
    isNonEmptyText(value.name) &&
    typeof value.connected === "boolean" &&
    Array.isArray(value.groups) &&
    value.groups.every((group) => isObject(group) && isNonEmptyText(group.id) && isNonEmptyText(group.name))
  );
}

/** Runs `send` once the page is idle, or within a second. */
function whenIdle(send: () => void): void {
  afterIdle(send, 1000);
}

/**
 * The store over the given bridge call. The native side runs each call on a
 * pool of workers, where a later call may overtake an earlier one; so each
 * call here waits for the answer to the one before, and a deletion at sign-out
 * comes after every save sent before it.
 */
export function createKeptListStore(invoke: Call = call, defer: (send: () => void) => void = whenIdle): KeptListStore {
  const inTurn = createInTurn();
  // Per place, the newest answer not sent yet: a save queued behind a long
  // one sends only the newest list, and the one it replaces resolves false.
  // And the answer of a save that failed, sent again by `retry` unless a
  // newer save came. And the text of the last save that landed: an answer of
  // the very same text is not sent again (see `keep`).
  const waiting = new Map<string, Answer & { landed(done: boolean): void }>();
  const failed = new Map<string, Answer>();
  const kept = new Map<string, string>();
  /**
   * An answer the same as the one kept last only renews the kept list, and
   * the native side records it in the history from the file: a large list
   * crosses the bridge once per refresh instead of twice. Should the file
   * be gone, the answer is sent after all.
   */
  const keep = async (key: string, { apiUrl, account }: KeptListPlace, { text, at }: Answer) => {
    if (kept.get(key) === text) {
      try {
        await invoke("renew_kept_list", { apiUrl, account, at: String(at) });
        kept.set(key, text);
        return;
      } catch {
        kept.delete(key);
      }
    }
    await invoke("save_kept_list", { apiUrl, account, peers: text, at: String(at) });
    kept.set(key, text);
  };
  const save = (place: KeptListPlace, text: string, at: number) =>
    new Promise<boolean>((landed) => {
      const key = placeKey(place);
      failed.delete(key);
      const replaced = waiting.get(key);
      waiting.set(key, { text, at, landed });
      if (replaced) return replaced.landed(false);
      // Handing a large list to the bridge copies it on the page's thread: the new list is drawn first.
      defer(
        () =>
          void inTurn(async () => {
            const newest = waiting.get(key);
            waiting.delete(key);
            if (newest === undefined) return;
            try {
              await keep(key, place, newest);
              newest.landed(true);
            } catch {
              kept.delete(key);
              if (!waiting.has(key)) failed.set(key, { text: newest.text, at: newest.at });
              newest.landed(false);
            }
          }),
      );
    });

  return {
    // Every applied answer is kept again, changed or not: the kept list's
    // time moves on, and the history notes the time observed.
    save,

    retry(place) {
      const answer = failed.get(placeKey(place));
      if (answer !== undefined) void save(place, answer.text, answer.at);
    },

    load: ({ apiUrl, account }) =>
      inTurn(async () => {
        const kept = await invoke("load_kept_list", { apiUrl, account });
        if (!kept || !Array.isArray(kept.peers) || !kept.peers.every(isPeer)) return null;
        if (typeof kept.savedAt !== "number" || !Number.isFinite(kept.savedAt)) return null;
        return { peers: kept.peers, savedAt: new Date(kept.savedAt) };
      }).catch(() => null),

    forget(place) {
      const key = placeKey(place);
      waiting.get(key)?.landed(false);
      waiting.delete(key);
      failed.delete(key);
      kept.delete(key);
      const { apiUrl, account } = place;
      inTurn(() => invoke("delete_kept_list", { apiUrl, account })).catch(() => undefined);
      inTurn(() => invoke("delete_history", { apiUrl, account })).catch(() => undefined);
    },
  };
}
