// The page's settings: the accounts with their favourite and watched peer
// ids, the "Connected only" choice and the appearance in the settings file,
// the access tokens in the desktop's secret store.

import { type AccountSettings, createAccountSettings } from "./accountSettings";
import { call, type Call } from "./commands";
import { createNoteSettings, type NoteSettings } from "./noteSettings";
import { createSettingsStore } from "./settingsStore";

export { ACCOUNTS_KEY, CREDENTIALS_KEY, FAVORITES_KEY, WATCHED_KEY } from "./accountSettings";
export { NOTES_KEY } from "./noteSettings";
export { SETTINGS_FILE } from "./settingsStore";
export const CONNECTED_ONLY_KEY = "connectedOnly";
export const APPEARANCE_KEY = "appearance";

/** The window's colours: the dark ones, or the desktop's light or dark preference. */
export type Appearance = "dark" | "follow";

export interface Settings extends AccountSettings, NoteSettings {
  /** Whether the list shows connected peers only: true only when the member holds true. */
  loadConnectedOnly(): Promise<boolean>;
  /** Stores the "Connected only" choice. */
  saveConnectedOnly(on: boolean): Promise<void>;
  /** "follow" only when the member holds that text; dark otherwise. */
  loadAppearance(): Promise<Appearance>;
  /** Stores the choice; a file that never had one gains none for dark. */
  saveAppearance(appearance: Appearance): Promise<void>;
}

/** The settings functions over the given bridge call, sharing one handle on the file. */
export function createSettings(invoke: Call = call): Settings {
  const store = createSettingsStore(invoke);
  return {
    ...createAccountSettings(store, invoke),
    ...createNoteSettings(store),

    loadConnectedOnly: () => store.inTurn(async (ops) => (await ops.get(CONNECTED_ONLY_KEY)) === true),

    saveConnectedOnly: (on) =>
      store.inTurn(async (ops) => {
        await ops.set(CONNECTED_ONLY_KEY, on);
        await ops.save();
      }),

    loadAppearance: () =>
      store.inTurn(async (ops) => ((await ops.get(APPEARANCE_KEY)) === "follow" ? "follow" : "dark")),

    saveAppearance: (appearance) =>
      store.inTurn(async (ops) => {
        const stored = await ops.get(APPEARANCE_KEY);
        if (stored === appearance || (stored === undefined && appearance === "dark")) return;
        await ops.set(APPEARANCE_KEY, appearance);
        await ops.save();
      }),
  };
}

/** The page's settings, over the real bridge. */
export const pageSettings: Settings = createSettings();
