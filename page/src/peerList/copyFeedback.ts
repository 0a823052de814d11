// The rows' copy feedback, kept by row identity outside the rows: a row the
// list window takes away and brings back shows the check mark it had.

import { writeClipboardText } from "../native/commands";

/** How long the check mark stays after a successful copy. */
export const COPY_FEEDBACK_MS = 1200;

/**
 * Writes the text to the clipboard through the desktop's facility, falling
 * back to the webview's own clipboard. Resolves with whether either worked;
 * failures only reach the console.
 */
export async function copyText(text: string): Promise<boolean> {
  try {
    await writeClipboardText(text);
    return true;
  } catch (err) {
    console.error("clipboard write failed", err);
  }
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (err2) {
    console.error("clipboard fallback failed", err2);
    return false;
  }
}

// One row's feedback. A row that leaves the list loses its entry, so a reset
// still pending for it finds a different entry (or none) and does nothing.
interface Entry {
  copied: boolean;
}

export interface CopyFeedback {
  isCopied(key: string): boolean;
  /** Copies the text and, when that works and the row is still there, shows the row's check mark. */
  copy(key: string, text: string): Promise<void>;
  /** Calls `listener` whenever a row's check mark comes or goes; returns the way to stop. */
  watch(listener: () => void): () => void;
  /** Drops the feedback of every row for which `present` says no. */
  keepOnly(present: (key: string) => boolean): void;
}

/** `present` tells whether a row identity is still in the list when a copy finishes. */
export function createCopyFeedback(present: (key: string) => boolean): CopyFeedback {
  const entries = new Map<string, Entry>();
  const listeners = new Set<() => void>();
  const notify = () => listeners.forEach((listener) => listener());

  return {
    isCopied: (key) => entries.get(key)?.copied ?? false,
    async copy(key, text) {
      if (!(await copyText(text)) || !present(key)) return;
      let entry = entries.get(key);
      if (!entry) {
        entry = { copied: false };
        entries.set(key, entry);
      }
      entry.copied = true;
      notify();
      // Each copy ends its own feedback; a later copy neither cancels nor extends it.
      const copiedEntry = entry;
      setTimeout(() => {
        if (entries.get(key) !== copiedEntry) return;
        copiedEntry.copied = false;
        notify();
      }, COPY_FEEDBACK_MS);
    },
    watch(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    // A row whose identity has gone is not drawn, so dropping its entry changes nothing shown.
    keepOnly(present) {
      for (const key of [...entries.keys()]) if (!present(key)) entries.delete(key);
    },
  };
}
