// The page's settings: the accounts with their favourite and watched peer
// ids and the "Connected only" choice in the settings file, the access
// tokens in the desktop's secret store.

import { type AccountSettings, createAccountSettings } from "./accountSettings";
import { call, type Call } from "./commands";
import { createSettingsStore } from "./settingsStore";

export { ACCOUNTS_KEY, CREDENTIALS_KEY, FAVORITES_KEY, WATCHED_KEY } from "./accountSettings";
export { SETTINGS_FILE } from "./settingsStore";
export const CONNECTED_ONLY_KEY = "connectedOnly";

export interface Settings extends AccountSettings {
  /** Whether the list shows connected peers only: true only when the member holds true. */
  loadConnectedOnly(): Promise<boolean>;
  /** Stores the "Connected only" choice. */
  saveConnectedOnly(on: boolean): Promise<void>;
}

/** The settings functions over the given bridge call, sharing one handle on the file. */
export function createSettings(invoke: Call = call): Settings {
  const store = createSettingsStore(invoke);
  return {
    ...createAccountSettings(store, invoke),

    loadConnectedOnly: () => store.inTurn(async (ops) => (await ops.get(CONNECTED_ONLY_KEY)) === true),

    saveConnectedOnly: (on) =>
      store.inTurn(async (ops) => {
        await ops.set(CONNECTED_ONLY_KEY, on);
        await ops.save();
      }),
  };
}

/** The page's settings, over the real bridge. */
export const pageSettings: Settings = createSettings();
