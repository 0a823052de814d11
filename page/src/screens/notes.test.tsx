import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Note } from "../model/notes";
import { invoke } from "../native/bridge";
import type { Settings } from "../native/settings";
import { elapse } from "../testing/interaction";
import { rowNamed } from "../testing/list";
import { peer } from "../testing/peers";
import { fakeSettings } from "../testing/settings";
import { App } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const web = peer("p-web", { name: "web-1", dns_label: "web-1.velmora.test", connected: true });
const db = peer("p-db", { name: "db-1" });
const NOTE: Note = { text: "Nightly backups", user: "admin", port: 2222 };

async function start(settings: Settings) {
  vi.mocked(invoke).mockImplementation((command) =>
    Promise.resolve(command === "fetch_peers" ? [web, db] : command === "get_server_name" ? "Mesh" : null),
  );
  render(<App settings={settings} />);
  await elapse(0);
  await elapse(0);
}

const rows = () => [...document.querySelectorAll(".peer-row")].map((row) => row.getAttribute("data-peer-id"));
const search = (value: string) => fireEvent.input(screen.getByPlaceholderText("Search…"), { target: { value } });
const ACCOUNTS = [
  { apiUrl: "https://mesh.example.com", token: "vmp_a" },
  { apiUrl: "https://other.example.com", token: "vmp_b" },
];

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the notes in the app", () => {
  it("are read at start: plain words and note: find the active account's notes, and no other account's", async () => {
    await start(fakeSettings({ accounts: ACCOUNTS, notes: [["2", new Map([["p-db", NOTE]])]], activeId: "1" }));
    search("nightly");
    expect(rows()).toEqual([]);
    search("note:nightly");
    expect(rows()).toEqual([]);
  });

  it("are searched once written, saved for the account, and taken out of the file at sign-out", async () => {
    const settings = fakeSettings({ accounts: [ACCOUNTS[0]] });
    await start(settings);
    search("backups");
    expect(rows()).toEqual([]);
    search("");
    rowNamed("db-1").focus();
    fireEvent.keyDown(rowNamed("db-1"), { key: "n" });
    const dialog = screen.getByRole("dialog");
    fireEvent.input(within(dialog).getByLabelText("Note"), { target: { value: NOTE.text } });
    fireEvent.input(within(dialog).getByLabelText("SSH user"), { target: { value: "admin" } });
    fireEvent.input(within(dialog).getByLabelText("SSH port"), { target: { value: "2222" } });
    fireEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await elapse(0);
    expect(settings.saveNotes).toHaveBeenCalledWith("1", new Map([["p-db", NOTE]]));
    search("backups");
    expect(rows()).toEqual(["p-db"]);
    search("note:NIGHTLY");
    expect(rows()).toEqual(["p-db"]);
    search("web");
    expect(rows()).toEqual(["p-web"]);

    fireEvent.click(screen.getByTitle("Sign out"));
    await elapse(0);
    expect(settings.saveNotes).toHaveBeenLastCalledWith("1", new Map());
  });

  it("with the search they do not match, leave it as it was", async () => {
    await start(fakeSettings({ accounts: [ACCOUNTS[0]], notes: [["1", new Map([["p-db", NOTE]])]] }));
    search("-1");
    expect(rows()).toEqual(["p-web", "p-db"]);
    search("nightly");
    expect(rows()).toEqual(["p-db"]);
  });
});
