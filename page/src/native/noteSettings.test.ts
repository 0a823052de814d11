import { describe, expect, it } from "vitest";
import { type Note, NO_NOTES, readNotes } from "../model/notes";
import { createNoteSettings, NOTES_KEY } from "./noteSettings";
import type { SettingsStore } from "./settingsStore";

/** A store whose saved members are `file`, as the JSON text the native side would write. */
function fakeStore(file: Record<string, unknown>) {
  const memory = new Map(Object.entries(structuredClone(file)));
  const state = { text: JSON.stringify(file), saves: 0 };
  const store: SettingsStore = {
    inTurn: (operation) =>
      operation({
        get: async (key) => structuredClone(memory.get(key)),
        set: async (key, value) => void memory.set(key, structuredClone(value)),
        remove: async (key) => void memory.delete(key),
        save: async () => {
          state.text = JSON.stringify(Object.fromEntries(memory));
          state.saves++;
        },
        notice: async () => null,
      }),
  };
  return { store, state };
}

const ACCOUNTS = {
  credentials: { apiUrl: "https://m" },
  favorites: ["p1"],
  accounts: {
    active: "2",
    list: [
      { id: "1", apiUrl: "https://m" },
      { id: "2", apiUrl: "https://m", keyed: true },
    ],
  },
};
const note = (text: string, user: string | null = null, port: number | null = null): Note => ({ text, user, port });

describe("the notes in the settings file", () => {
  it("loads none from a file without them, and leaves it as it was until a note is written", async () => {
    const { store, state } = fakeStore(ACCOUNTS);
    const settings = createNoteSettings(store);
    expect(await settings.loadNotes()).toEqual(new Map());
    // Taking away a note of an account that has none, as a sign-out does.
    await settings.saveNotes("2", NO_NOTES);
    expect(state).toEqual({ text: JSON.stringify(ACCOUNTS), saves: 0 });
  });

  it("keeps each account's notes apart under their one member, and takes the member away with the last note", async () => {
    const { store, state } = fakeStore(ACCOUNTS);
    const settings = createNoteSettings(store);
    await settings.saveNotes("2", new Map([["p1", note("web", "admin", 2222)]]));
    await settings.saveNotes("1", new Map([["p1", note("", null, 22)]]));
    expect(JSON.parse(state.text)[NOTES_KEY]).toEqual({
      "2": { p1: { text: "web", user: "admin", port: 2222 } },
      "1": { p1: { port: 22 } },
    });
    expect(await settings.loadNotes()).toEqual(
      new Map([
        ["2", new Map([["p1", note("web", "admin", 2222)]])],
        ["1", new Map([["p1", note("", null, 22)]])],
      ]),
    );
    await settings.saveNotes("2", NO_NOTES);
    await settings.saveNotes("1", NO_NOTES);
    expect(state.text).toBe(JSON.stringify(ACCOUNTS));
  });

  it("reads a hand-edited member as far as it can, and keeps another account's as it is", async () => {
    const odd = { "1": { p1: { text: "ok", user: "Root" } }, "2": "not notes", "3": { p9: { port: 0 } } };
    const { store, state } = fakeStore({ ...ACCOUNTS, [NOTES_KEY]: odd });
    const settings = createNoteSettings(store);
    expect(await settings.loadNotes()).toEqual(new Map([["1", readNotes(odd["1"])]]));
    await settings.saveNotes("1", new Map([["p1", note("fixed")]]));
    expect(JSON.parse(state.text)[NOTES_KEY]).toEqual({ ...odd, "1": { p1: { text: "fixed" } } });
    for (const member of [null, [], "x"]) {
      expect(await createNoteSettings(fakeStore({ [NOTES_KEY]: member }).store).loadNotes()).toEqual(new Map());
    }
  });
});
