// The editor of a peer's note: its text, SSH user and SSH port, each with
// the reason under it when it cannot be kept.

import { useEffect, useId, useRef, useState } from "preact/hooks";
import { displayName } from "../model/displayName";
import {
  draftOf,
  type Note,
  type NoteDraft,
  type NoteFieldProblems,
  noteFromDraft,
  NOTE_TEXT_MAX,
} from "../model/notes";
import type { Peer } from "../model/types";
import { Overlay } from "../screens/Overlay";
import type { ShownNotes } from "../state/notes";
import { focusForKeyboard } from "./listMarkup";
import "./notes.css";

export interface NoteEditorProps {
  /** The peer's name, from the server: shown as text only. */
  peerName: string;
  note: Note | undefined;
  /** Keeps the note (null: the peer has none); gives why it was not kept, or null. */
  onSave(note: Note | null): Promise<string | null>;
  onClose(): void;
}

const FIELDS: { key: keyof NoteDraft; label: string; hint: string }[] = [
  { key: "text", label: "Note", hint: `Up to ${NOTE_TEXT_MAX} characters. Only you see it, in this window.` },
  { key: "user", label: "SSH user", hint: "Used by “Copy SSH command” and “Open SSH in a terminal”." },
  { key: "port", label: "SSH port", hint: "1 to 65535; empty for ssh's own." },
];

export function NoteEditor({ peerName, note, onSave, onClose }: NoteEditorProps) {
  const [draft, setDraft] = useState(() => draftOf(note));
  const [problems, setProblems] = useState<NoteFieldProblems>({});
  const [refused, setRefused] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const id = useId();
  const first = useRef<HTMLTextAreaElement>(null);
  // After the overlay has taken the focus for its card.
  useEffect(() => first.current?.focus(), []);

  const save = async () => {
    const read = noteFromDraft(draft);
    if ("problems" in read) {
      setProblems(read.problems);
      setRefused(null);
      return;
    }
    setProblems({});
    setSaving(true);
    const problem = await onSave(read.note);
    setSaving(false);
    if (problem === null) onClose();
    else setRefused(problem);
  };

  return (
    <Overlay title={`Note on ${displayName(peerName)}`} class="note-editor" onClose={onClose}>
      <form
        noValidate
        onSubmit={(event) => {
          event.preventDefault();
          void save();
        }}
      >
        {FIELDS.map(({ key, label, hint }) => {
          const problem = problems[key];
          const fieldId = `${id}-${key}`;
          const common = {
            id: fieldId,
            value: draft[key],
            "aria-invalid": problem ? ("true" as const) : undefined,
            "aria-describedby": `${fieldId}-hint${problem ? ` ${fieldId}-problem` : ""}`,
            onInput: (event: Event) => setDraft({ ...draft, [key]: (event.currentTarget as HTMLInputElement).value }),
          };
          return (
            <div class="note-field" key={key}>
              <label for={fieldId}>{label}</label>
              {key === "text" ? (
                <textarea ref={first} rows={4} {...common} />
              ) : (
                <input
                  type="text"
                  inputMode={key === "port" ? "numeric" : undefined}
                  autocomplete="off"
                  spellcheck={false}
                  {...common}
                />
              )}
              <div id={`${fieldId}-hint`} class="note-hint muted">
                {hint}
              </div>
              {problem && (
                <div id={`${fieldId}-problem`} class="note-problem" role="alert">
                  {problem}
                </div>
              )}
            </div>
          );
        })}
        {refused && (
          <div class="note-problem" role="alert">
            {refused}
          </div>
        )}
        {/* The overlay's own Close leaves the note as it was. */}
        <button type="submit" class="note-save" disabled={saving}>
          Save
        </button>
      </form>
    </Overlay>
  );
}

interface OpenEditor {
  peerId: string;
  peerName: string;
  row: HTMLElement;
}

/**
 * The note editor of the whole list: at most one, opened on a row's peer.
 * `notes` is read when it opens and saves, so that it is the list's latest.
 */
export function createNoteEditorController(notes: { current: ShownNotes | null }) {
  const layer: { current: (open: OpenEditor | null) => void } = { current: () => {} };
  let open: OpenEditor | null = null;
  const set = (next: OpenEditor | null) => {
    open = next;
    layer.current(next);
  };
  const close = () => {
    const row = open?.row;
    set(null);
    if (row?.isConnected) focusForKeyboard(row);
  };
  return {
    /** Opens the editor on the peer; nothing happens where notes are not offered. */
    openFor(row: HTMLElement, peer: Pick<Peer, "id" | "name">) {
      if (notes.current) set({ peerId: peer.id, peerName: peer.name, row });
    },
    layer: () => <EditorLayer bind={layer} notes={notes} onClose={close} />,
  };
}

function EditorLayer({
  bind,
  notes,
  onClose,
}: {
  bind: { current: (open: OpenEditor | null) => void };
  notes: { current: ShownNotes | null };
  onClose(): void;
}) {
  const [open, setOpen] = useState<OpenEditor | null>(null);
  bind.current = setOpen;
  const shown = notes.current;
  if (!open || !shown) return null;
  return (
    <NoteEditor
      key={open.peerId}
      peerName={open.peerName}
      note={shown.noteOf(open.peerId)}
      onSave={(note) => (notes.current ?? shown).edit(open.peerId, note)}
      onClose={onClose}
    />
  );
}
