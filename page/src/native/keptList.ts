// The last applied peer list of each account, kept by the native side in the
// user's cache folder, so that a start with the server out of reach has a list
// to show.

import type { Account } from "../model/accounts";
import type { Peer } from "../model/types";
import { call, type Call } from "./commands";

export interface KeptList {
  peers: Peer[];
  /** When the list was last saved or found unchanged. */
  savedAt: Date;
}

/**
 * Whose list: the account's URL, and "" for the first account at the URL
 * (one file per URL, as before accounts) or the id of a further one.
 */
export interface KeptListPlace {
  apiUrl: string;
  account: string;
}

export interface KeptListStore {
  /**
   * Keeps the list of the place that the native side holds for the fetched
   * answer `answer`; the answer last sent for the place is not sent again.
   */
  save(place: KeptListPlace, answer: string): void;
  /** The kept list of the place, or null when there is none usable. Never rejects. */
  load(place: KeptListPlace): Promise<KeptList | null>;
  /** Removes the place's kept list (at sign-out); no save sent before it can land after it. */
  forget(place: KeptListPlace): void;
}

/** Where the account's list is kept. */
export function keptListPlace(account: Account): KeptListPlace {
  return { apiUrl: account.apiUrl, account: account.keyed ? account.id : "" };
}

function placeKey({ apiUrl, account }: KeptListPlace): string {
  return JSON.stringify([apiUrl, account]);
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function isText(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

/** Whether a kept record can stand for a peer: the fields the list and its sections read. */
function isPeer(value: unknown): value is Peer {
  return (
    isObject(value) &&
    isText(value.id) &&
    isText(value.name) &&
    typeof value.connected === "boolean" &&
    Array.isArray(value.groups) &&
    value.groups.every((group) => isObject(group) && isText(group.id) && isText(group.name))
  );
}

/**
 * The store over the given bridge call. The native side runs each call on a
 * pool of workers, where a later call may overtake an earlier one; so each
 * call here waits for the answer to the one before, and a deletion at sign-out
 * comes after every save sent before it.
 */
export function createKeptListStore(invoke: Call = call): KeptListStore {
  let tail: Promise<unknown> = Promise.resolve();
  function inTurn<T>(operation: () => Promise<T>): Promise<T> {
    const run = tail.then(operation);
    tail = run.catch(() => undefined);
    return run;
  }
  // The answer last sent for each place. Every fetch is a new answer, so an
  // unchanged list is kept again and its time renewed: the native side
  // compares it with the file.
  const lastSent = new Map<string, string>();

  return {
    save(place, answer) {
      const key = placeKey(place);
      if (lastSent.get(key) === answer) return;
      lastSent.set(key, answer);
      const { apiUrl, account } = place;
      // The list on screen is what counts; a list that cannot be kept is no news.
      inTurn(() => invoke("save_kept_answer", { apiUrl, account, answer })).catch(() => {
        if (lastSent.get(key) === answer) lastSent.delete(key);
      });
    },

    load: ({ apiUrl, account }) =>
      inTurn(async () => {
        const kept = await invoke("load_kept_list", { apiUrl, account });
        if (!kept || !Array.isArray(kept.peers) || !kept.peers.every(isPeer)) return null;
        if (typeof kept.savedAt !== "number" || !Number.isFinite(kept.savedAt)) return null;
        return { peers: kept.peers, savedAt: new Date(kept.savedAt) };
      }).catch(() => null),

    forget(place) {
      lastSent.delete(placeKey(place));
      const { apiUrl, account } = place;
      inTurn(() => invoke("delete_kept_list", { apiUrl, account })).catch(() => undefined);
    },
  };
}
