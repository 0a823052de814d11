// Key presses for the key decisions' tests.

import type { KeyInput } from "../peerList/listKeys";

export function key(name: string, modifiers: Partial<KeyInput> = {}): KeyInput {
  return { key: name, ctrlKey: false, altKey: false, metaKey: false, shiftKey: false, ...modifiers };
}
export const ctrl = (name: string) => key(name, { ctrlKey: true });
export const shift = (name: string) => key(name, { shiftKey: true });
