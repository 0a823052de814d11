// What each sign-in form says it is for, where the focus starts, and Escape
// on the forms shown over the accounts signed in.

import { cleanup, fireEvent, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Credentials } from "../model/types";
import { invoke, NativeError } from "../native/bridge";
import { settle } from "../testing/interaction";
import { startApp } from "../testing/app";
import type { StoredSettings } from "../testing/settings";
import { peer } from "../testing/peers";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const HOME: Credentials = { apiUrl: "https://mesh.example.com", token: "vmp_home" };
const WORK: Credentials = { apiUrl: "https://corp.example.com", token: "vmp_work" };
const web = peer("p-web", { name: "web-1", connected: true, ip: "100.64.0.11" });

/** Each server answers with web-1 until `reject` is set; then the tokens are refused. */
function backend() {
  const state = { reject: false };
  vi.mocked(invoke).mockImplementation(((command: string, args: Record<string, unknown>) => {
    switch (command) {
      case "fetch_peers":
        return state.reject
          ? Promise.reject(new NativeError("Velmora API error (401 Unauthorized): 401 Unauthorized"))
          : Promise.resolve([web]);
      case "get_server_name":
        return Promise.resolve(new URL(args.apiUrl as string).hostname);
      default:
        return Promise.resolve(null);
    }
  }) as typeof invoke);
  return state;
}

const urlField = () => screen.getByLabelText("Management API URL") as HTMLInputElement;
const card = () => document.querySelector(".auth-card")!;
const heading = () => card().querySelector("h2")?.textContent ?? null;
const rows = () => [...document.querySelectorAll(".peer-row")].map((row) => row.getAttribute("data-peer-id"));

async function openAdd() {
  fireEvent.click(document.querySelector<HTMLButtonElement>("button.app-title")!);
  fireEvent.click(within(screen.getByRole("menu")).getByText("Add account…"));
  await settle();
}

async function openSignInAgain(state: { reject: boolean }) {
  state.reject = true;
  fireEvent.click(screen.getByTitle("Refresh"));
  await settle();
  fireEvent.click(screen.getByRole("button", { name: "Sign in again" }));
  await settle();
}

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the first sign-in", () => {
  it("keeps its card as it is, without a heading of its own, and starts in the URL field", async () => {
    backend();
    await startApp({});
    expect([...card().children].map((child) => child.className)).toEqual(["brand", "auth-copy", "auth-form"]);
    expect(card().querySelector("h1")!.textContent).toBe("Velmora Clients");
    expect(heading()).toBeNull();
    expect(screen.queryByRole("button", { name: "Cancel" })).toBeNull();
    expect(document.activeElement).toBe(urlField());
  });

  it("stays on Escape: there is no list to go back to", async () => {
    backend();
    await startApp({});
    fireEvent.input(urlField(), { target: { value: "https://mesh.example.com" } });
    fireEvent.keyDown(urlField(), { key: "Escape" });
    await settle();
    expect(urlField().value).toBe("https://mesh.example.com");
  });
});

describe.each<{
  form: string;
  stored: StoredSettings;
  open: (state: { reject: boolean }) => Promise<void>;
  says: string;
}>([
  { form: "Add account…", stored: { accounts: [HOME] }, open: openAdd, says: "Add an account" },
  {
    form: "Sign in again, an account named by its server",
    stored: { accounts: [HOME] },
    open: openSignInAgain,
    says: "Sign in again to mesh.example.com",
  },
  {
    form: "Sign in again, an account the user named",
    stored: { accounts: [{ ...HOME, name: "Home lab" }, WORK] },
    open: openSignInAgain,
    says: "Sign in again to Home lab",
  },
])("the form of $form", ({ stored, open, says }) => {
  it(`says "${says}" under the brand's line and starts in the URL field`, async () => {
    const state = backend();
    await startApp(stored);
    await open(state);
    expect(card().querySelector("h1")!.textContent).toBe("Velmora Clients");
    expect(heading()).toBe(says);
    expect(card().children[1]).toBe(card().querySelector("h2"));
    expect(document.activeElement).toBe(urlField());
  });

  it.each([
    { where: "in the URL field", target: () => urlField() },
    { where: "in the token field", target: () => screen.getByLabelText("Access token") },
    { where: "outside the fields", target: () => document.body },
  ])("Escape $where goes back to the list", async ({ target }) => {
    const state = backend();
    await startApp(stored);
    await open(state);
    fireEvent.keyDown(target(), { key: "Escape" });
    await settle();
    expect(document.querySelector(".auth-card")).toBeNull();
    expect(rows()).toEqual(["p-web"]);
  });

  it("stays on an Escape that another handler took, or that ends a composition", async () => {
    const state = backend();
    await startApp(stored);
    await open(state);
    const taken = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    taken.preventDefault();
    urlField().dispatchEvent(taken);
    fireEvent.keyDown(urlField(), { key: "Escape", isComposing: true });
    await settle();
    expect(heading()).toBe(says);
  });
});
