// Driving the page in tests: time passing under fake timers, native calls
// answering, and key presses.

import { act, cleanup, fireEvent } from "@testing-library/preact";
import { afterEach, beforeEach, type MockInstance, vi } from "vitest";
import type { invoke } from "../native/bridge";

/**
 * For each test of the calling block: fake timers, and the mocked bridge
 * answering every call with null at once, so that clipboard writes succeed.
 */
export function copyingWithFakeTimers(invokeMock: MockInstance<typeof invoke>): void {
  beforeEach(() => {
    vi.useFakeTimers();
    invokeMock.mockReset();
    invokeMock.mockResolvedValue(null);
  });
  afterEach(() => {
    vi.useRealTimers();
  });
}

/** For each test of the calling block: fake timers with the clock at `now`, and the page cleaned up after. */
export function fakeTimersAt(now: number): void {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(now);
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });
}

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

/** Lets the promises that the last step started settle, and those they started in turn. */
export async function settle(): Promise<void> {
  await elapse(0);
  await elapse(0);
}

/**
 * For each test of the calling block: `console.error` silenced and recorded.
 * Gives back a function that returns the running test's spy.
 */
export function recordingConsoleErrors(): () => MockInstance<typeof console.error> {
  let spy: MockInstance<typeof console.error> | undefined;
  beforeEach(() => {
    spy = vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => spy?.mockRestore());
  return () => spy!;
}
