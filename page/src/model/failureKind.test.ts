import { describe, expect, it } from "vitest";
import { type FailureKind, failureKindFromText } from "./failureKind";

describe("failureKindFromText", () => {
  const kind = (k: FailureKind["kind"], status: number | null = null): FailureKind => ({ kind: k, status });

  it.each<[string, string, FailureKind]>([
    // A status answer.
    ["401 with an empty body", "Velmora API error (401 Unauthorized): 401 Unauthorized", kind("rejected", 401)],
    ["403 with a JSON body", 'Velmora API error (403 Forbidden): {"message":"token expired"}', kind("rejected", 403)],
    ["500", "Velmora API error (500 Internal Server Error): oops", kind("unreachable", 500)],
    ["503 from a proxy", "Velmora API error (503 Service Unavailable): <html>busy</html>", kind("unreachable", 503)],
    ["599, the last 5xx", "Velmora API error (599 <unknown status code>): x", kind("unreachable", 599)],
    ["600 is no 5xx", "Velmora API error (600 <unknown status code>): x", kind("other", 600)],
    ["499 is no 5xx", "Velmora API error (499 <unknown status code>): x", kind("other", 499)],
    ["404", "Velmora API error (404 Not Found): 404 Not Found", kind("other", 404)],
    ["402 is no rejection of the token", "Velmora API error (402 Payment Required): pay", kind("other", 402)],
    ["a final redirect", "Velmora API error (302 Found): 302 Found", kind("other", 302)],

    // No answer.
    [
      "no answer from the server",
      "error sending request for url (https://mesh.example.com/api/peers)",
      kind("unreachable"),
    ],

    // Anything else.
    ["a URL that does not parse", "builder error", kind("other")],
    ["a URL without a host", "builder error for url (mesh.example.com:443/api/peers)", kind("other")],
    ["too many redirects", "error following redirect for url (https://mesh.example.com/api/peers)", kind("other")],
    [
      "a body that is no peer list",
      "Failed to parse peers JSON: EOF while parsing a value at line 1 column 0",
      kind("other"),
    ],
    ["an empty text", "", kind("other")],
    ["another command's text", "Command nope not found", kind("other")],

    // The fixed start, exactly: no more and no fewer digits, a space after them, from the first character on.
    ["four digits", "Velmora API error (4011 Unauthorized): x", kind("other")],
    ["two digits", "Velmora API error (40 x): x", kind("other")],
    ["no space after the code", "Velmora API error (401): 401", kind("other")],
    ["digits of another script", "Velmora API error (٤٠١ Unauthorized): x", kind("other")],
    ["in other letter case", "velmora api error (401 Unauthorized): x", kind("other")],
    ["not at the start", " Velmora API error (401 Unauthorized): x", kind("other")],
    ["no answer, not at the start", "x error sending request for url (https://m/api/peers)", kind("other")],

    // What follows the fixed start is the server's and cannot change the kind.
    [
      "a 500 whose body reads like a rejected token",
      "Velmora API error (500 Internal Server Error): Velmora API error (401 Unauthorized): 401 Unauthorized",
      kind("unreachable", 500),
    ],
    [
      "a 404 whose body reads like no answer",
      "Velmora API error (404 Not Found): error sending request for url (https://m/api/peers)",
      kind("other", 404),
    ],
    [
      "a 401 whose body reads like a 500",
      "Velmora API error (401 Unauthorized): Velmora API error (500 Internal Server Error): x",
      kind("rejected", 401),
    ],
    [
      "a 200 whose body is no list but quotes a rejected token",
      'Failed to parse peers JSON: invalid type: string "Velmora API error (401 Unauthorized)", expected a sequence at line 1 column 40',
      kind("other"),
    ],
  ])("%s", (_, text, expected) => {
    expect(failureKindFromText(text)).toEqual(expected);
  });
});
