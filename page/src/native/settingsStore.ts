// The page's one handle on the settings file, through the native settings
// store, and the turns in which the page's settings functions use it.

import { call, type Call } from "./commands";
import { createInTurn } from "./inTurn";

export const SETTINGS_FILE = "settings.json";

/** The store's operations on the opened file. */
export interface StoreOperations {
  /** The member's value; undefined when it is absent. */
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  /** Removes the member; nothing happens when it is absent. */
  remove(key: string): Promise<void>;
  save(): Promise<void>;
  /** Why the file was not read and what the next save does with it, in one line; null when it was read. */
  notice(): Promise<string | null>;
}

export interface SettingsStore {
  /**
   * Runs `operation` when every operation handed in before it has ended. The
   * store is opened on first use; that one attempt serves every later call,
   * so a failed opening fails every operation with the same text until the
   * page is loaded again.
   */
  inTurn<T>(operation: (store: StoreOperations) => Promise<T>): Promise<T>;
}

/**
 * The store over the given bridge call. The native store runs its own
 * operations one at a time, in the order they arrive. Each settings function,
 * though, is several calls that wait on one another, some of them to the
 * secret store, which is not on that queue; two functions that overlapped
 * would interleave their steps (a sign-in still waiting for the secret store
 * would write its URL after a later sign-out had removed it). So the
 * functions also take turns here, each run whole, in the order they were called.
 */
export function createSettingsStore(invoke: Call = call): SettingsStore {
  let opening: Promise<number> | undefined;
  const open = (): Promise<number> => (opening ??= invoke("store:load", { path: SETTINGS_FILE }));

  const operations = (rid: number): StoreOperations => ({
    get: async (key) => {
      const [value, present] = await invoke("store:get", { rid, key });
      return present ? value : undefined;
    },
    set: async (key, value) => {
      await invoke("store:set", { rid, key, value });
    },
    remove: async (key) => {
      await invoke("store:delete", { rid, key });
    },
    save: async () => {
      await invoke("store:save", { rid });
    },
    notice: async () => {
      const notice = await invoke("store:notice", { rid });
      return typeof notice === "string" ? notice : null;
    },
  });

  const inTurn = createInTurn();
  return {
    inTurn: (operation) => inTurn(async () => operation(operations(await open()))),
  };
}
