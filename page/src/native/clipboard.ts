// The system clipboard, through the desktop's clipboard facility.

import { invoke } from "./bridge";

/** Puts the text on the system clipboard as plain text; rejects with the facility's error text. */
export async function writeClipboardText(text: string): Promise<void> {
  await invoke("clipboard:write_text", { text });
}
