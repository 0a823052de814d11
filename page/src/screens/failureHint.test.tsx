import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CERTIFICATE_HINT, NOT_AN_API_HINT, REJECTED_HINT } from "../model/failureHint";
import { invoke } from "../native/bridge";
import { elapse } from "../testing/interaction";
import { fakeSettings } from "../testing/settings";
import { App } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const CLOSED = "http://127.0.0.1:9";
const NO_ANSWER = `error sending request for url (${CLOSED}/api/peers)`;

/** The native side: `failure` for the management calls, `problem` for connection_problem. */
function backend(failure: string, problem: unknown = "refused") {
  vi.mocked(invoke).mockImplementation(async (command: string) => {
    if (command === "fetch_peers" || command === "test_connection") throw failure;
    if (command === "connection_problem") return problem;
    if (command === "get_server_name") return "127.0.0.1";
    return null;
  });
}

const problemCalls = () => vi.mocked(invoke).mock.calls.filter(([command]) => command === "connection_problem");
const urlField = () => screen.getByLabelText("Management API URL") as HTMLInputElement;

async function signIn(url: string) {
  render(<App settings={fakeSettings()} />);
  await elapse(0);
  fireEvent.input(urlField(), { target: { value: url } });
  fireEvent.input(screen.getByLabelText("Access token"), { target: { value: "vmp_secret" } });
  fireEvent.submit(urlField().form!);
  await elapse(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.mocked(invoke).mockReset();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the hint under the sign-in form's error", () => {
  it.each<[string, string, string, unknown, string | null]>([
    ["no scheme", "builder error", "mesh.example.com", undefined, "Add https:// in front of the address."],
    ["nothing listens", NO_ANSWER, CLOSED, "refused", "Nothing answers at 127.0.0.1:9."],
    ["an untrusted certificate", NO_ANSWER, CLOSED, "certificate", CERTIFICATE_HINT],
    ["a reason the page does not know", NO_ANSWER, CLOSED, "gone fishing", null],
    ["a rejected token", "Velmora API error (401 Unauthorized): 401 Unauthorized", CLOSED, undefined, REJECTED_HINT],
    ["a 404", "Velmora API error (404 Not Found): <h1>Not here</h1>", CLOSED, undefined, NOT_AN_API_HINT],
    [
      "a 500 whose body reads like a 401",
      "Velmora API error (500 Internal Server Error): Velmora API error (401 Unauthorized): x",
      CLOSED,
      undefined,
      null,
    ],
  ])("%s", async (_name, failure, url, problem, hint) => {
    backend(failure, problem);
    await signIn(url);
    const error = document.querySelector(".auth-form .error")!;
    expect(error.textContent).toBe(failure);
    expect(error.className).toBe("error");
    const next = error.nextElementSibling!;
    if (hint === null) expect(next.classList.contains("failure-hint")).toBe(false);
    else {
      expect(next.className).toBe("failure-hint");
      expect(next.textContent).toBe(hint);
    }
    // Asked only for the text that leaves the reason unsaid, with the URL alone.
    expect(problemCalls()).toEqual(problem === undefined ? [] : [["connection_problem", { apiUrl: url }]]);
  });

  it("keeps the hint of the URL that failed while the field is edited", async () => {
    backend(NO_ANSWER);
    await signIn(CLOSED);
    fireEvent.input(urlField(), { target: { value: "http://127.0.0.1:10" } });
    await elapse(0);
    expect(document.querySelector(".failure-hint")!.textContent).toBe("Nothing answers at 127.0.0.1:9.");
    expect(problemCalls()).toHaveLength(1);
  });
});

describe("the hint under the banner", () => {
  async function startSignedIn(failure: string) {
    backend(failure);
    render(<App settings={fakeSettings({ accounts: [{ apiUrl: CLOSED, token: "vmp_secret" }] })} />);
    // The refresh fails, then connection_problem answers.
    await elapse(0);
    await elapse(0);
  }

  it("follows the banner, whose text and class stay as they are", async () => {
    await startSignedIn(NO_ANSWER);
    const banner = document.querySelector(".banner")!;
    expect(banner.className).toBe("banner error");
    expect(banner.textContent).toBe(NO_ANSWER);
    expect(banner.nextElementSibling!.className).toBe("failure-hint");
    expect(banner.nextElementSibling!.textContent).toBe("Nothing answers at 127.0.0.1:9.");
    expect(problemCalls()).toEqual([["connection_problem", { apiUrl: CLOSED }]]);
  });

  it("comes before the button to sign in again", async () => {
    await startSignedIn("Velmora API error (403 Forbidden): 403 Forbidden");
    const hint = document.querySelector(".banner + .failure-hint")!;
    expect(hint.textContent).toBe(REJECTED_HINT);
    expect(hint.nextElementSibling!.className).toBe("sign-in-again");
    expect(problemCalls()).toEqual([]);
  });
});
