// What "About" shows, from the native side.

import { type AppAbout, call } from "./commands";
import { SETTINGS_FILE } from "./settingsStore";

export function loadAbout(): Promise<AppAbout> {
  return call("app_about", { settingsFile: SETTINGS_FILE });
}
