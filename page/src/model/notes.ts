// The user's own note on a peer: a text, and the SSH user and port that the
// SSH actions and the ssh_config export use. An account's notes are kept in
// the settings file under a member of their own, written only once there is one.

import { isObject } from "./json";

export interface Note {
  text: string;
  user: string | null;
  port: number | null;
}

/** An account's notes by peer id; a peer without one is absent. */
export type Notes = ReadonlyMap<string, Note>;

export const NO_NOTES: Notes = new Map();

export const NOTE_TEXT_MAX = 500;
export const SSH_USER_MAX = 32;
/** An account's notes at most, as the UTF-8 bytes of their member's JSON text. */
export const NOTES_MAX_BYTES = 1024 * 1024;

const SSH_USER = /^[a-z_][a-z0-9_.-]*$/;

/** Why the text may not be kept, in plain words; null when it may. */
export function noteTextProblem(text: string): string | null {
  // Counted as the user sees characters, not as UTF-16 units.
  const length = [...text].length;
  return length > NOTE_TEXT_MAX ? `The note is ${length} characters long; it may be ${NOTE_TEXT_MAX} at most.` : null;
}

/** Why `user` may not be the SSH user; null when it may. The native side checks the same. */
export function sshUserProblem(user: string): string | null {
  if (user.length > SSH_USER_MAX) return `The SSH user may be ${SSH_USER_MAX} characters at most.`;
  if (!/^[a-z_]/.test(user)) return "The SSH user must start with a lower-case letter or _.";
  if (!SSH_USER.test(user)) return "The SSH user may hold only lower-case letters, digits, _, . and -.";
  return null;
}

/** The port typed, or why it is none: a whole number from 1 to 65535, as ssh takes it. */
export function readSshPort(typed: string): { port: number } | { problem: string } {
  // No sign, no leading zero: the number the user reads is the one ssh gets.
  if (!/^[1-9][0-9]{0,4}$/.test(typed) || Number(typed) > 65535) {
    return { problem: "The SSH port must be a whole number from 1 to 65535." };
  }
  return { port: Number(typed) };
}

/** What the editor's three fields hold, as typed. */
export interface NoteDraft {
  text: string;
  user: string;
  port: string;
}

export type NoteFieldProblems = Partial<Record<keyof NoteDraft, string>>;

/**
 * The note the fields make, or each field's problem. Surrounding white space
 * of the user and port is not theirs; empty fields are none. A note of empty
 * fields is null: the peer has none.
 */
export function noteFromDraft(draft: NoteDraft): { note: Note | null } | { problems: NoteFieldProblems } {
  const problems: NoteFieldProblems = {};
  const user = draft.user.trim();
  const port = draft.port.trim();
  const textProblem = noteTextProblem(draft.text);
  if (textProblem) problems.text = textProblem;
  const userProblem = user === "" ? null : sshUserProblem(user);
  if (userProblem) problems.user = userProblem;
  const readPort = port === "" ? null : readSshPort(port);
  if (readPort && "problem" in readPort) problems.port = readPort.problem;
  if (Object.keys(problems).length > 0) return { problems };
  const note: Note = {
    text: draft.text.trim() === "" ? "" : draft.text,
    user: user === "" ? null : user,
    port: readPort && "port" in readPort ? readPort.port : null,
  };
  return { note: isEmptyNote(note) ? null : note };
}

export function draftOf(note: Note | undefined): NoteDraft {
  return {
    text: note?.text ?? "",
    user: note?.user ?? "",
    port: note?.port === null || !note ? "" : String(note.port),
  };
}

const isEmptyNote = (note: Note) => note.text === "" && note.user === null && note.port === null;

/** The notes with the peer's note replaced; null takes it away. */
export function withNote(notes: Notes, peerId: string, note: Note | null): Notes {
  const next = new Map(notes);
  if (note === null) next.delete(peerId);
  else next.set(peerId, note);
  return next;
}

/** The member's value for the notes: each note with its set fields only. */
export function notesMember(notes: Notes): Record<string, Record<string, unknown>> {
  const member: Record<string, Record<string, unknown>> = {};
  for (const [peerId, note] of notes) {
    const stored: Record<string, unknown> = {};
    if (note.text !== "") stored.text = note.text;
    if (note.user !== null) stored.user = note.user;
    if (note.port !== null) stored.port = note.port;
    member[peerId] = stored;
  }
  return member;
}

/** The bytes the notes take in the settings file. */
export function notesSize(notes: Notes): number {
  return new TextEncoder().encode(JSON.stringify(notesMember(notes))).length;
}

/** Why the notes may not be kept: past the account's limit. Null when they may. */
export function notesSizeProblem(notes: Notes): string | null {
  return notesSize(notes) > NOTES_MAX_BYTES
    ? "This account's notes would pass 1 MiB, the most the settings file keeps for one account. Shorten or remove other notes first."
    : null;
}

/**
 * The notes a member holds. The file may have been edited by hand: a field
 * that does not pass the editor's checks is left out, and a note left with
 * nothing is no note.
 */
export function readNotes(member: unknown): Notes {
  const notes = new Map<string, Note>();
  if (!isObject(member)) return notes;
  for (const [peerId, stored] of Object.entries(member)) {
    if (!isObject(stored)) continue;
    const text = typeof stored.text === "string" && noteTextProblem(stored.text) === null ? stored.text : "";
    const user = typeof stored.user === "string" && sshUserProblem(stored.user) === null ? stored.user : null;
    const port =
      typeof stored.port === "number" && Number.isInteger(stored.port) && stored.port >= 1 && stored.port <= 65535
        ? stored.port
        : null;
    const note = { text, user, port };
    if (!isEmptyNote(note)) notes.set(peerId, note);
  }
  return notes;
}

/** The text the search and `note:` read for a peer; undefined for a peer without a text. */
export function noteTextLookup(notes: Notes): (peerId: string) => string | undefined {
  return (peerId) => {
    const text = notes.get(peerId)?.text;
    return text ? text : undefined;
  };
}

/** The SSH user and port a note sets, each where it is set; undefined where it sets neither. */
export function sshLoginOf(note: Note | undefined): { user?: string; port?: number } | undefined {
  if (!note || (note.user === null && note.port === null)) return undefined;
  return { ...(note.user !== null && { user: note.user }), ...(note.port !== null && { port: note.port }) };
}

/** The SSH user and port of a peer's note, for the export's ssh_config. */
export function sshLoginLookup(notes: Notes): (peerId: string) => { user?: string; port?: number } | undefined {
  return (peerId) => sshLoginOf(notes.get(peerId));
}
