import { describe, expect, it } from "vitest";
import {
  NOTES_MAX_BYTES,
  type Note,
  noteFromDraft,
  notesMember,
  notesSize,
  notesSizeProblem,
  noteTextLookup,
  readNotes,
  sshLoginLookup,
  withNote,
} from "./notes";

const USER_START = "The SSH user must start with a lower-case letter or _.";
const USER_CHARS = "The SSH user may hold only lower-case letters, digits, _, . and -.";
const PORT = "The SSH port must be a whole number from 1 to 65535.";

describe("noteFromDraft", () => {
  it.each<[string, { text?: string; user?: string; port?: string }, unknown]>([
    ["all empty: no note", {}, { note: null }],
    ["white space only: no note", { text: "  \n", user: " ", port: " " }, { note: null }],
    [
      "all three",
      { text: "db box", user: "admin", port: "2222" },
      { note: { text: "db box", user: "admin", port: 2222 } },
    ],
    ["user and port trimmed", { user: " admin ", port: " 22 " }, { note: { text: "", user: "admin", port: 22 } }],
    ["the user's alphabet", { user: "_a0.b-c" }, { note: { text: "", user: "_a0.b-c", port: null } }],
    ["32 characters", { user: "a".repeat(32) }, { note: { text: "", user: "a".repeat(32), port: null } }],
    ["500 characters of text", { text: "é".repeat(500) }, { note: { text: "é".repeat(500), user: null, port: null } }],
    // Characters, not UTF-16 units: an emoji counts once.
    ["500 emoji", { text: "🙂".repeat(500) }, { note: { text: "🙂".repeat(500), user: null, port: null } }],
    [
      "501 characters",
      { text: "x".repeat(501) },
      { problems: { text: "The note is 501 characters long; it may be 500 at most." } },
    ],
    ["33 characters", { user: "a".repeat(33) }, { problems: { user: "The SSH user may be 32 characters at most." } }],
    ["a leading digit", { user: "1admin" }, { problems: { user: USER_START } }],
    ["upper case", { user: "Admin" }, { problems: { user: USER_START } }],
    ["an ssh option", { user: "-oProxyCommand=x" }, { problems: { user: USER_START } }],
    ["an '@'", { user: "a@b" }, { problems: { user: USER_CHARS } }],
    ["a space inside", { user: "ad min" }, { problems: { user: USER_CHARS } }],
    ["Unicode", { user: "adé" }, { problems: { user: USER_CHARS } }],
    ["port 0", { port: "0" }, { problems: { port: PORT } }],
    ["port 65536", { port: "65536" }, { problems: { port: PORT } }],
    ["port 65535", { port: "65535" }, { note: { text: "", user: null, port: 65535 } }],
    ["a leading zero", { port: "022" }, { problems: { port: PORT } }],
    ["a sign", { port: "+22" }, { problems: { port: PORT } }],
    ["a fraction", { port: "22.5" }, { problems: { port: PORT } }],
    ["an exponent", { port: "2e3" }, { problems: { port: PORT } }],
    [
      "each field its own problem",
      { text: "x".repeat(501), user: "A", port: "x" },
      {
        problems: { text: "The note is 501 characters long; it may be 500 at most.", user: USER_START, port: PORT },
      },
    ],
  ])("%s", (_, draft, expected) => {
    expect(noteFromDraft({ text: "", user: "", port: "", ...draft })).toEqual(expected);
  });
});

describe("the notes member", () => {
  const note = (text: string, user: string | null = null, port: number | null = null): Note => ({ text, user, port });

  it("keeps each note's set fields only, and reads back what it wrote", () => {
    let notes = withNote(new Map(), "p1", note("web", "admin", 2222));
    notes = withNote(notes, "p2", note("", null, 22));
    const member = notesMember(notes);
    expect(member).toEqual({ p1: { text: "web", user: "admin", port: 2222 }, p2: { port: 22 } });
    expect(readNotes(JSON.parse(JSON.stringify(member)))).toEqual(notes);
    expect(withNote(notes, "p1", null)).toEqual(new Map([["p2", note("", null, 22)]]));
  });

  it("reads a hand-edited member's fields only where the editor would take them", () => {
    expect(
      readNotes({
        p1: { text: "ok", user: "Root", port: 0 },
        p2: { user: "-oProxyCommand=x", port: "22" },
        p3: "a text",
        p4: { text: "x".repeat(501), port: 2222.5 },
        p5: { port: 65535, extra: true },
      }),
    ).toEqual(
      new Map([
        ["p1", note("ok")],
        ["p5", note("", null, 65535)],
      ]),
    );
    for (const member of [null, [], "notes", 3]) expect(readNotes(member)).toEqual(new Map());
  });

  it("measures the member's JSON text in UTF-8 bytes and refuses past 1 MiB", () => {
    const one = withNote(new Map(), "p", note("é"));
    expect(notesSize(one)).toBe(JSON.stringify({ p: { text: "é" } }).length + 1);
    // Notes of 500 three-byte characters each, until the member passes the limit.
    let notes: Map<string, Note> = new Map();
    const text = "€".repeat(500);
    for (let i = 0; notesSize(notes) <= NOTES_MAX_BYTES; i++) notes.set(`peer-${i}`, note(text));
    expect(notesSizeProblem(notes)).toMatch(/pass 1 MiB/);
    notes.delete([...notes.keys()].pop()!);
    expect(notesSizeProblem(notes)).toBeNull();
  });

  it("gives the search a peer's text only where it has one, and the export its user and port only where set", () => {
    const notes = new Map([
      ["p1", note("web box", "admin", 2222)],
      ["p2", note("", "deploy")],
    ]);
    expect(["p1", "p2", "p3"].map(noteTextLookup(notes))).toEqual(["web box", undefined, undefined]);
    expect(["p1", "p2", "p3"].map(sshLoginLookup(notes))).toEqual([
      { user: "admin", port: 2222 },
      { user: "deploy" },
      undefined,
    ]);
  });
});
