import { afterEach, describe, expect, it, vi } from "vitest";
import { errorText, failureKindOf, invoke } from "./bridge";

function installHandler(postMessage: (message: unknown) => Promise<string>) {
  window.webkit = { messageHandlers: { velmora: { postMessage: vi.fn(postMessage) } } };
  return window.webkit.messageHandlers!.velmora!.postMessage;
}

describe("invoke", () => {
  afterEach(() => {
    delete window.webkit;
  });

  it("sends the command with its arguments and resolves with the answer's value", async () => {
    const postMessage = installHandler(async () => '[{"id":"p1","groups":[]}]');
    await expect(invoke("fetch_peers", { apiUrl: "https://a", token: "t" })).resolves.toEqual([
      { id: "p1", groups: [] },
    ]);
    expect(postMessage).toHaveBeenCalledWith({ command: "fetch_peers", args: { apiUrl: "https://a", token: "t" } });
  });

  it.each([
    ["null", null],
    ['"a \\"quoted\\" text"', 'a "quoted" text'],
    ["0", 0],
  ])("reads the answer %s as JSON", async (text, value) => {
    installHandler(async () => text);
    await expect(invoke("x")).resolves.toEqual(value);
  });

  it("rejects with the native side's error, and without a bridge", async () => {
    installHandler(() => Promise.reject(new Error("Command nope not found")));
    await expect(invoke("nope")).rejects.toThrow("Command nope not found");
    delete window.webkit;
    await expect(invoke("x")).rejects.toBe("the native bridge is not available");
  });
});

describe("a rejection from the native side", () => {
  afterEach(() => {
    delete window.webkit;
  });

  it.each<[string, string, unknown]>([
    ["a status", "Velmora API error (401 Unauthorized): 401 Unauthorized", { kind: "rejected", status: 401 }],
    [
      "no answer from the server",
      "error sending request for url (http://x/api/peers)",
      { kind: "unreachable", status: null },
    ],
    ["a plain text", "Command nope not found", { kind: "other", status: null }],
    // An object's JSON text is a text like any other.
    [
      "JSON that names a kind",
      '{"kind":"status","message":"Velmora API error (401 Unauthorized): x","status":401}',
      { kind: "other", status: null },
    ],
  ])("%s: the text unchanged, and its kind", async (_, text, failure) => {
    installHandler(() => Promise.reject(new Error(text)));
    const rejection = await invoke("fetch_peers").catch((error: unknown) => error);
    expect(errorText(rejection)).toBe(text);
    expect(failureKindOf(rejection)).toEqual(failure);
  });
});
