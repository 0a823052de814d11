import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Note } from "../model/notes";
import { invoke } from "../native/bridge";
import { NotesContext, type ShownNotes } from "../state/notes";
import { TerminalFoundContext } from "../state/terminal";
import { copyingWithFakeTimers, elapse } from "../testing/interaction";
import { listProps, rowNamed } from "../testing/list";
import { peer, section } from "../testing/peers";
import { SectionList } from "./SectionList";

vi.mock("../native/bridge", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../native/bridge")>()),
  invoke: vi.fn(),
}));
const invokeMock = vi.mocked(invoke);

const web = peer("p-web", { name: "web-1", dns_label: "web-1.velmora.test", ip: "100.64.0.11" });
const db = peer("p-db", { name: "db-1", ip: "100.64.0.12" });

const ADMIN: Note = { text: "", user: "admin", port: 2222 };

/** The notes of the list, kept in a map; `refuse` makes each save give that reason. */
function fakeNotes(initial: [string, Note][] = [], refuse: string | null = null) {
  const notes = new Map(initial);
  const shown: ShownNotes = {
    noteOf: (id) => notes.get(id),
    edit: vi.fn(async (id: string, note: Note | null) => {
      if (refuse) return refuse;
      if (note) notes.set(id, note);
      else notes.delete(id);
      return null;
    }),
  };
  return { notes, shown };
}

function renderList(notes: ShownNotes | null) {
  render(
    <TerminalFoundContext.Provider value={true}>
      <NotesContext.Provider value={notes}>
        <SectionList {...listProps({ sections: [section("g-ops", "Ops", [web, db])] })} />
      </NotesContext.Provider>
    </TerminalFoundContext.Provider>,
  );
}

const dialog = () => screen.queryByRole("dialog");
const field = (label: string) => within(dialog()!).getByLabelText(label) as HTMLInputElement;
const type = (label: string, value: string) => fireEvent.input(field(label), { target: { value } });
const save = () => fireEvent.click(within(dialog()!).getByRole("button", { name: "Save" }));
const problemOf = (label: string) => {
  const ids = field(label).getAttribute("aria-describedby")!.split(" ");
  return ids.length > 1 ? document.getElementById(ids[1])!.textContent : null;
};

describe("the note editor", () => {
  copyingWithFakeTimers(invokeMock);
  afterEach(cleanup);

  it.each([
    [
      "Note… in the copy menu",
      () => {
        fireEvent.contextMenu(rowNamed("web-1"));
        fireEvent.click(within(screen.getByRole("menu")).getByRole("menuitem", { name: "Note…" }));
      },
    ],
    [
      "n on the row",
      () => {
        rowNamed("web-1").focus();
        fireEvent.keyDown(rowNamed("web-1"), { key: "n" });
      },
    ],
  ])("opens from %s, keeps the three fields, and gives the focus back to the row", async (_, open) => {
    const { notes, shown } = fakeNotes();
    renderList(shown);
    open();
    expect(screen.queryByRole("menu")).toBeNull();
    expect(within(dialog()!).getByRole("heading").textContent).toContain("web-1");
    type("Note", "behind the <b>proxy</b>");
    type("SSH user", " admin ");
    type("SSH port", "2222");
    save();
    await elapse(0);
    expect(notes.get("p-web")).toEqual({ text: "behind the <b>proxy</b>", user: "admin", port: 2222 });
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(rowNamed("web-1"));
  });

  it("says under each field why it cannot be kept, and keeps nothing", async () => {
    const { shown } = fakeNotes();
    renderList(shown);
    rowNamed("web-1").focus();
    fireEvent.keyDown(rowNamed("web-1"), { key: "n" });
    type("Note", "x".repeat(501));
    type("SSH user", "Root");
    type("SSH port", "70000");
    save();
    await elapse(0);
    expect(problemOf("Note")).toBe("The note is 501 characters long; it may be 500 at most.");
    expect(problemOf("SSH user")).toBe("The SSH user must start with a lower-case letter or _.");
    expect(problemOf("SSH port")).toBe("The SSH port must be a whole number from 1 to 65535.");
    expect(field("SSH port").getAttribute("aria-invalid")).toBe("true");
    expect(shown.edit).not.toHaveBeenCalled();
    type("SSH user", "root");
    type("SSH port", "22");
    type("Note", "ok");
    save();
    await elapse(0);
    expect(shown.edit).toHaveBeenCalledWith("p-web", { text: "ok", user: "root", port: 22 });
  });

  it("stays open and says why when the account's notes are full", async () => {
    const { shown } = fakeNotes([], "This account's notes would pass 1 MiB.");
    renderList(shown);
    rowNamed("web-1").focus();
    fireEvent.keyDown(rowNamed("web-1"), { key: "n" });
    type("Note", "one more");
    save();
    await elapse(0);
    expect(within(dialog()!).getByRole("alert").textContent).toBe("This account's notes would pass 1 MiB.");
  });

  it("opens with the peer's note, empties it to none, and Escape leaves it", async () => {
    const { notes, shown } = fakeNotes([["p-web", { text: "keep", user: "admin", port: 2222 }]]);
    renderList(shown);
    rowNamed("web-1").focus();
    fireEvent.keyDown(rowNamed("web-1"), { key: "n" });
    expect([field("Note").value, field("SSH user").value, field("SSH port").value]).toEqual(["keep", "admin", "2222"]);
    // The list's keys stay with the list underneath.
    fireEvent.keyDown(field("Note"), { key: "Escape" });
    expect(dialog()).toBeNull();
    expect(notes.get("p-web")?.text).toBe("keep");
    fireEvent.keyDown(rowNamed("web-1"), { key: "n" });
    for (const label of ["Note", "SSH user", "SSH port"]) type(label, "");
    save();
    await elapse(0);
    expect(shown.edit).toHaveBeenCalledWith("p-web", null);
    expect(notes.has("p-web")).toBe(false);
  });

  it("is not offered where the list has no notes", () => {
    renderList(null);
    fireEvent.contextMenu(rowNamed("web-1"));
    expect(within(screen.getByRole("menu")).queryByRole("menuitem", { name: "Note…" })).toBeNull();
    fireEvent.keyDown(rowNamed("db-1"), { key: "n" });
    expect(dialog()).toBeNull();
  });
});

describe("a note's login in the SSH actions and its text in the card", () => {
  copyingWithFakeTimers(invokeMock);
  afterEach(cleanup);

  it.each([
    ["h", ADMIN, ["clipboard:write_text", { text: "ssh -p 2222 admin@web-1.velmora.test" }]],
    ["t", ADMIN, ["open_ssh_in_terminal", { host: "web-1.velmora.test", user: "admin", port: "2222" }]],
    ["t", { text: "only text", user: null, port: null }, ["open_ssh_in_terminal", { host: "web-1.velmora.test" }]],
    ["h", { text: "", user: null, port: 22 }, ["clipboard:write_text", { text: "ssh -p 22 web-1.velmora.test" }]],
  ] as const)("%s with %j", async (key, note, call) => {
    renderList(fakeNotes([["p-web", note]]).shown);
    rowNamed("web-1").focus();
    fireEvent.keyDown(rowNamed("web-1"), { key });
    await elapse(0);
    expect(invokeMock.mock.calls).toEqual([call]);
  });

  it("shows the text as text, and the user and port as lines", () => {
    renderList(
      fakeNotes([["p-web", { text: "<img src=x onerror=alert(1)>\nsecond line", user: "admin", port: 2222 }]]).shown,
    );
    act(() => rowNamed("web-1").focus());
    const card = screen.getByRole("tooltip");
    expect(card.querySelector(".peer-details-note")!.textContent).toBe("<img src=x onerror=alert(1)>\nsecond line");
    expect(card.querySelector("img")).toBeNull();
    expect(card.textContent).toContain("SSH useradmin");
    expect(card.textContent).toContain("SSH port2222");
    act(() => rowNamed("db-1").focus());
    expect(screen.getByRole("tooltip").querySelector(".peer-details-note")).toBeNull();
  });
});
