// The page's settings: the signed-in API URL, the favourite and watched peer
// ids and the "Connected only" choice in the settings file, the access token
// in the desktop's secret store.

import type { Credentials } from "../model/types";
import { call, type Call } from "./commands";

export const SETTINGS_FILE = "settings.json";
export const CREDENTIALS_KEY = "credentials";
export const FAVORITES_KEY = "favorites";
export const CONNECTED_ONLY_KEY = "connectedOnly";
export const WATCHED_KEY = "watched";

export interface Settings {
  /** The stored credentials, or null when no complete record is stored. */
  loadCredentials(): Promise<Credentials | null>;
  /** Stores the token in the secret store and the API URL in the file. */
  saveCredentials(credentials: Credentials): Promise<void>;
  /** Removes the credentials from the file, then the token from the secret store. */
  clearCredentials(): Promise<void>;
  /** The stored favourite ids as stored (elements are not examined), or an empty list. */
  loadFavorites(): Promise<string[]>;
  /** Replaces the stored favourite list with the given one. */
  saveFavorites(ids: string[]): Promise<void>;
  /** Whether the list shows connected peers only: true only when the member holds true. */
  loadConnectedOnly(): Promise<boolean>;
  /** Stores the "Connected only" choice. */
  saveConnectedOnly(on: boolean): Promise<void>;
  /** The stored watched peer ids, the texts among them; an empty list when none are stored. */
  loadWatched(): Promise<string[]>;
  /** Replaces the stored watched list with the given one. */
  saveWatched(ids: string[]): Promise<void>;
}

type StoredObject = Record<string, unknown>;

function isObject(value: unknown): value is StoredObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value !== "";
}

/**
 * The settings functions over the given bridge call. The store is opened on
 * first use; that one attempt serves every later call, so a failed opening
 * fails every function with the same text until the page is loaded again.
 */
export function createSettings(invoke: Call = call): Settings {
  let opening: Promise<number> | undefined;
  const settingsStore = (): Promise<number> => (opening ??= invoke("store:load", { path: SETTINGS_FILE }));

  // The native store runs its own operations one at a time, in the order
  // they arrive. Each function here, though, is several calls that wait on
  // one another, some of them to the secret store, which is not on that
  // queue; two functions that overlapped would interleave their steps (a
  // sign-in still waiting for the secret store would write its URL after a
  // later sign-out had removed it). So the functions also take turns here,
  // each run whole, in the order they were called.
  let tail: Promise<unknown> = Promise.resolve();
  function inTurn<T>(operation: (rid: number) => Promise<T>): Promise<T> {
    const run = tail.then(async () => operation(await settingsStore()));
    tail = run.catch(() => undefined);
    return run;
  }

  async function save(rid: number): Promise<void> {
    await invoke("store:save", { rid });
  }

  async function writeApiUrl(rid: number, apiUrl: string): Promise<void> {
    await invoke("store:set", { rid, key: CREDENTIALS_KEY, value: { apiUrl } });
  }

  return {
    loadCredentials: () =>
      inTurn(async (rid) => {
        const [stored] = await invoke("store:get", { rid, key: CREDENTIALS_KEY });
        if (!isObject(stored) || !nonEmptyText(stored.apiUrl)) return null;
        const apiUrl = stored.apiUrl;

        if (nonEmptyText(stored.token)) {
          // A token left in the file by an older version moves to the secret
          // store. If that fails the file keeps it and the next start retries.
          const token = stored.token;
          try {
            await invoke("store_token", { apiUrl, token });
            await writeApiUrl(rid, apiUrl);
            await save(rid);
          } catch {
            // The record is usable all the same.
          }
          return { apiUrl, token };
        }

        try {
          const token = await invoke("load_token", { apiUrl });
          return nonEmptyText(token) ? { apiUrl, token } : null;
        } catch {
          // Without a reachable secret store the user signs in again.
          return null;
        }
      }),

    saveCredentials: (credentials) =>
      inTurn(async (rid) => {
        // The token goes first: if the secret store refuses it, nothing is written.
        await invoke("store_token", { apiUrl: credentials.apiUrl, token: credentials.token });
        await writeApiUrl(rid, credentials.apiUrl);
        await save(rid);
      }),

    clearCredentials: () =>
      inTurn(async (rid) => {
        const [stored] = await invoke("store:get", { rid, key: CREDENTIALS_KEY });
        await invoke("store:delete", { rid, key: CREDENTIALS_KEY });
        await save(rid);
        if (isObject(stored) && nonEmptyText(stored.apiUrl)) {
          // The file no longer names the URL; a token left behind is unreachable.
          await invoke("delete_token", { apiUrl: stored.apiUrl }).catch(() => undefined);
        }
      }),

    loadFavorites: () =>
      inTurn(async (rid) => {
        const [stored] = await invoke("store:get", { rid, key: FAVORITES_KEY });
        return Array.isArray(stored) ? (stored as string[]) : [];
      }),

    saveFavorites: (ids) =>
      inTurn(async (rid) => {
        await invoke("store:set", { rid, key: FAVORITES_KEY, value: ids });
        await save(rid);
      }),

    loadConnectedOnly: () =>
      inTurn(async (rid) => {
        const [stored] = await invoke("store:get", { rid, key: CONNECTED_ONLY_KEY });
        return stored === true;
      }),

    saveConnectedOnly: (on) =>
      inTurn(async (rid) => {
        await invoke("store:set", { rid, key: CONNECTED_ONLY_KEY, value: on });
        await save(rid);
      }),

    loadWatched: () =>
      inTurn(async (rid) => {
        const [stored] = await invoke("store:get", { rid, key: WATCHED_KEY });
        // Only texts can match a peer id; anything else a hand-edited file holds is passed over.
        return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === "string") : [];
      }),

    saveWatched: (ids) =>
      inTurn(async (rid) => {
        await invoke("store:set", { rid, key: WATCHED_KEY, value: ids });
        await save(rid);
      }),
  };
}

/** The page's settings, over the real bridge. */
export const pageSettings: Settings = createSettings();
export const {
  loadCredentials,
  saveCredentials,
  clearCredentials,
  loadFavorites,
  saveFavorites,
  loadConnectedOnly,
  saveConnectedOnly,
  loadWatched,
  saveWatched,
} = pageSettings;
