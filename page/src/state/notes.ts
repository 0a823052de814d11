// The notes of each signed-in account, and the way the list's menu, keys and
// details card reach the notes of the peers it shows.

import { createContext } from "preact";
import { useCallback, useMemo, useRef, useState } from "preact/hooks";
import { unscopedId } from "../model/allAccounts";
import {
  type Note,
  type Notes,
  NO_NOTES,
  noteTextLookup,
  notesSizeProblem,
  sshLoginOf,
  withNote,
} from "../model/notes";
import { errorText } from "../native/bridge";

/** Writes an account's notes to the settings file. */
export type SaveNotes = (accountId: string, notes: Notes) => Promise<void>;

/** The notes by account, kept in the settings file through `save`. */
export function useNotesByAccount(save: SaveNotes) {
  const [byAccount, setByAccount] = useState<ReadonlyMap<string, Notes>>(new Map());
  const latest = useRef(byAccount);
  const latestSave = useRef(save);
  latestSave.current = save;
  const change = useCallback((next: ReadonlyMap<string, Notes>) => {
    latest.current = next;
    setByAccount(next);
  }, []);
  const load = useCallback(
    (accountId: string, notes: Notes) => change(new Map(latest.current).set(accountId, notes)),
    [change],
  );
  const drop = useCallback(
    (accountId: string) => {
      const next = new Map(latest.current);
      next.delete(accountId);
      change(next);
    },
    [change],
  );
  /**
   * Replaces the peer's note (null takes it away) and saves the account's
   * notes. Gives why it was not kept: the account's notes would pass their
   * limit, or the file could not be written.
   */
  const edit = useCallback(
    async (accountId: string, peerId: string, note: Note | null): Promise<string | null> => {
      const next = withNote(latest.current.get(accountId) ?? NO_NOTES, peerId, note);
      const tooLarge = note === null ? null : notesSizeProblem(next);
      if (tooLarge) return tooLarge;
      try {
        await latestSave.current(accountId, next);
      } catch (failure) {
        return `The note was not saved: ${errorText(failure)}`;
      }
      change(new Map(latest.current).set(accountId, next));
      return null;
    },
    [change],
  );
  return { byAccount, load, drop, edit };
}

export type NotesByAccount = ReturnType<typeof useNotesByAccount>;

/** An account's notes; the same empty notes for an account without any. */
export function notesOfAccount(byAccount: ReadonlyMap<string, Notes>, accountId: string | null): Notes {
  return (accountId !== null && byAccount.get(accountId)) || NO_NOTES;
}

/**
 * The search's note lookup of an account: undefined for an account without
 * notes, so that its search runs as it would without the feature, and one
 * function per notes, which the sections memo compares by identity.
 */
export function useNoteTextLookups(byAccount: ReadonlyMap<string, Notes>) {
  const lookups = useMemo(() => new WeakMap<Notes, (peerId: string) => string | undefined>(), []);
  return useCallback(
    (accountId: string) => {
      const notes = byAccount.get(accountId);
      if (!notes || notes.size === 0) return undefined;
      let lookup = lookups.get(notes);
      if (!lookup) lookups.set(notes, (lookup = noteTextLookup(notes)));
      return lookup;
    },
    [byAccount],
  );
}

/** The SSH user and port of the shown peers' notes, by the list's ids, for the export's ssh_config. */
export function sshLoginsOf(
  shown: ShownNotes | null,
): (peerId: string) => { user?: string; port?: number } | undefined {
  return (peerId) => sshLoginOf(shown?.noteOf(peerId));
}

/** The notes of the peers the list shows, by the ids the list carries. */
export interface ShownNotes {
  noteOf(peerId: string): Note | undefined;
  /** Keeps the peer's note (null takes it away); gives why it was not kept, or null. */
  edit(peerId: string, note: Note | null): Promise<string | null>;
}

/** Null: notes are not offered. */
export const NotesContext = createContext<ShownNotes | null>(null);

/**
 * The notes of what the list shows: the active account's, or in the view of
 * all accounts each peer's own account's, by the list's scoped ids.
 */
export function useShownNotes(notes: NotesByAccount, activeId: string | null, allView: boolean): ShownNotes | null {
  const { byAccount, edit } = notes;
  return useMemo(() => {
    if (allView) {
      return {
        noteOf: (peerId) => {
          const owner = unscopedId(peerId);
          return owner ? notesOfAccount(byAccount, owner.accountId).get(owner.id) : undefined;
        },
        edit: (peerId, note) => {
          const owner = unscopedId(peerId);
          return owner ? edit(owner.accountId, owner.id, note) : Promise.resolve(null);
        },
      };
    }
    if (activeId === null) return null;
    const active = notesOfAccount(byAccount, activeId);
    return { noteOf: (peerId) => active.get(peerId), edit: (peerId, note) => edit(activeId, peerId, note) };
  }, [byAccount, activeId, allView, edit]);
}
