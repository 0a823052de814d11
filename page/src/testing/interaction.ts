// Driving the page in tests: time passing under fake timers, and key presses.

import { act, fireEvent } from "@testing-library/preact";
import { vi } from "vitest";

/** Lets pending promises settle and `ms` of fake time pass, then draws the result. */
export async function elapse(ms: number): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** Presses a key where the focus is; true when the page took it from the webview. */
export function press(key: string, modifiers: Partial<KeyboardEventInit> = {}): boolean {
  return !fireEvent.keyDown(document.activeElement ?? document.body, { key, ...modifiers });
}
