// The accounts' notes in the settings file: one member, "notes", holding each
// account's notes by its id. The member is written only once a note is, so
// a file whose accounts have none stays as it was.

import { type Notes, notesMember, readNotes } from "../model/notes";
import { isObject } from "../model/json";
import type { SettingsStore } from "./settingsStore";

export const NOTES_KEY = "notes";

export interface NoteSettings {
  /** Every stored account's notes, by account id. */
  loadNotes(): Promise<ReadonlyMap<string, Notes>>;
  /** Replaces the account's notes; none left takes the account, and the last one the member, out of the file. */
  saveNotes(accountId: string, notes: Notes): Promise<void>;
}

export function createNoteSettings(store: SettingsStore): NoteSettings {
  const membersOf = (stored: unknown): Record<string, unknown> => (isObject(stored) ? { ...stored } : {});
  return {
    loadNotes: () =>
      store.inTurn(async (ops) => {
        const byAccount = new Map<string, Notes>();
        for (const [accountId, member] of Object.entries(membersOf(await ops.get(NOTES_KEY)))) {
          const notes = readNotes(member);
          if (notes.size > 0) byAccount.set(accountId, notes);
        }
        return byAccount;
      }),

    saveNotes: (accountId, notes) =>
      store.inTurn(async (ops) => {
        const stored = await ops.get(NOTES_KEY);
        const members = membersOf(stored);
        if (notes.size > 0) members[accountId] = notesMember(notes);
        else if (accountId in members) delete members[accountId];
        else return;
        if (Object.keys(members).length > 0) await ops.set(NOTES_KEY, members);
        else if (stored !== undefined) await ops.remove(NOTES_KEY);
        await ops.save();
      }),
  };
}
