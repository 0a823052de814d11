// An export of the list shown: its peers written in the chosen form, handed
// to a file or to the clipboard, and the notice that says what came of it.

import { errorText } from "../native/bridge";
import { exportNotice, suggestedFileName } from "../model/export/exportNames";
import { exportText, type NoteLookup } from "../model/export/forms";
import { shownPeers } from "../model/export/shownPeers";
import type { Section } from "../model/types";
import type { ExportChoice } from "../screens/ExportDialog";

export interface ExportInput {
  sections: readonly Section[];
  /** Given in the view of all accounts: each account's name by its id. */
  accounts?: ReadonlyMap<string, string>;
  /** What the file name offered is named after. */
  accountName: string;
  noteOf: NoteLookup;
  now: Date;
}

export interface ExportOutput {
  /** The path written, or null when the user cancelled. */
  toFile(suggestedName: string, text: string): Promise<string | null>;
  toClipboard(text: string): Promise<void>;
}

export type ExportOutcome = { notice: string; failed: boolean } | null;

/** Writes the shown peers as `choice` says: the notice to show, or null when the save dialog was cancelled. */
export async function exportShown(
  choice: ExportChoice,
  input: ExportInput,
  output: ExportOutput,
): Promise<ExportOutcome> {
  const result = exportText(choice.form, shownPeers(input.sections, input.accounts), input.noteOf);
  try {
    if (choice.where === "clipboard") {
      await output.toClipboard(result.text);
    } else {
      const written = await output.toFile(suggestedFileName(choice.form, input.accountName, input.now), result.text);
      if (written === null) return null;
    }
  } catch (failure) {
    return { notice: `Export failed: ${errorText(failure)}`, failed: true };
  }
  return { notice: exportNotice(result, choice.where), failed: false };
}
