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

  it.each<[string, string, string, unknown]>([
    [
      "a status, with the banner's text as it always was",
      '{"kind":"status","message":"Velmora API error (401 Unauthorized): 401 Unauthorized","status":401}',
      "Velmora API error (401 Unauthorized): 401 Unauthorized",
      { kind: "status", status: 401 },
    ],
    [
      "no answer from the server",
      '{"kind":"no_response","message":"error sending request for url (http://x/api/peers)"}',
      "error sending request for url (http://x/api/peers)",
      { kind: "no_response" },
    ],
    ["a plain text", "Command nope not found", "Command nope not found", null],
    ["a text that only looks like JSON", "{not json", "{not json", null],
    ["JSON without a message is a text", '{"kind":"status","status":401}', '{"kind":"status","status":401}', null],
    ["an unknown kind", '{"kind":"weather","message":"rain"}', "rain", null],
    ["a status that is no number", '{"kind":"status","status":"401","message":"m"}', "m", null],
  ])("%s", async (_, text, message, failure) => {
    installHandler(() => Promise.reject(new Error(text)));
    const rejection = await invoke("fetch_peers").catch((error: unknown) => error);
    expect(errorText(rejection)).toBe(message);
    expect(failureKindOf(rejection)).toEqual(failure);
  });
});
