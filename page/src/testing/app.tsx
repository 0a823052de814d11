// The whole page over settings held in memory, for the screens' tests.

import { render } from "@testing-library/preact";
import type { Clock } from "../model/clock";
import { App } from "../screens/App";
import { settle } from "./interaction";
import { fakeSettings, type StoredSettings } from "./settings";

/** Draws the page over `stored`, on `clock` if given, and lets its start settle; gives back the settings to look at. */
export async function startApp(stored: StoredSettings, clock?: Clock) {
  const settings = fakeSettings(stored);
  render(<App settings={settings} clock={clock} />);
  await settle();
  return settings;
}
