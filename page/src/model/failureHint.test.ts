import { describe, expect, it } from "vitest";
import {
  ADD_SCHEME_HINT,
  API_SUFFIX_HINT,
  CERTIFICATE_HINT,
  type ConnectionProblem,
  hintFor,
  isConnectionProblem,
  NOT_AN_API_HINT,
  REJECTED_HINT,
} from "./failureHint";

const noAnswer = (url: string) => `error sending request for url (${url}/api/peers)`;

describe("hintFor", () => {
  it.each<[string, string, string, ConnectionProblem | undefined, string | null]>([
    // The URL cannot make a request.
    ["no scheme", "builder error", "mesh.example.com", undefined, ADD_SCHEME_HINT],
    [
      "a host and port, read as a scheme",
      "builder error for url (mesh.example.com:443/api/peers)",
      " mesh.example.com:443/ ",
      undefined,
      ADD_SCHEME_HINT,
    ],
    ["a scheme, but a token that cannot be sent", "builder error", "https://mesh.example.com", undefined, null],
    [
      "another scheme",
      "builder error for url (ftp://mesh.example.com/api/peers)",
      "ftp://mesh.example.com",
      undefined,
      null,
    ],

    // The path of the API given.
    [
      "/api at the end, a 404",
      "Velmora API error (404 Not Found): 404 Not Found",
      "https://mesh.example.com/api",
      undefined,
      API_SUFFIX_HINT,
    ],
    [
      "/api/ with spaces, a 401",
      "Velmora API error (401 Unauthorized): 401 Unauthorized",
      " https://mesh.example.com/api/ ",
      undefined,
      API_SUFFIX_HINT,
    ],
    [
      "/api at the end, no answer",
      noAnswer("https://mesh.example.com/api"),
      "https://mesh.example.com/api",
      "refused",
      "Nothing answers at mesh.example.com:443.",
    ],
    [
      "/apis is no /api",
      "Velmora API error (404 Not Found): x",
      "https://mesh.example.com/apis",
      undefined,
      NOT_AN_API_HINT,
    ],

    // The token.
    [
      "401",
      "Velmora API error (401 Unauthorized): 401 Unauthorized",
      "https://mesh.example.com",
      undefined,
      REJECTED_HINT,
    ],
    [
      "403 with a body",
      'Velmora API error (403 Forbidden): {"detail":"expired"}',
      "https://mesh.example.com",
      undefined,
      REJECTED_HINT,
    ],
    [
      "500 whose body reads like a 401",
      "Velmora API error (500 Internal Server Error): Velmora API error (401 Unauthorized): 401 Unauthorized",
      "https://mesh.example.com",
      undefined,
      null,
    ],
    [
      "502 whose body is a parse failure",
      "Velmora API error (502 Bad Gateway): Failed to parse peers JSON: x",
      "https://mesh.example.com",
      undefined,
      null,
    ],

    // Not a management API.
    [
      "404 with an empty body",
      "Velmora API error (404 Not Found): 404 Not Found",
      "https://mesh.example.com",
      undefined,
      NOT_AN_API_HINT,
    ],
    [
      "404 whose body reads like a 401",
      "Velmora API error (404 Not Found): Velmora API error (401 Unauthorized): x",
      "https://mesh.example.com",
      undefined,
      NOT_AN_API_HINT,
    ],
    [
      "a success with a web page",
      "Failed to parse peers JSON: expected value at line 1 column 1",
      "https://mesh.example.com",
      undefined,
      NOT_AN_API_HINT,
    ],
    [
      "a success with an empty body",
      "Failed to parse peers JSON: EOF while parsing a value at line 1 column 0",
      "http://10.0.0.5:8080",
      undefined,
      NOT_AN_API_HINT,
    ],

    // No answer: the connection_problem answer decides.
    ["no answer, not asked yet", noAnswer("https://mesh.example.com"), "https://mesh.example.com", undefined, null],
    [
      "refused, default https port",
      noAnswer("https://mesh.example.com"),
      "https://mesh.example.com",
      "refused",
      "Nothing answers at mesh.example.com:443.",
    ],
    [
      "refused, default http port",
      noAnswer("http://127.0.0.1"),
      "http://127.0.0.1/",
      "refused",
      "Nothing answers at 127.0.0.1:80.",
    ],
    [
      "refused, a port given",
      noAnswer("http://127.0.0.1:9"),
      "http://127.0.0.1:9",
      "refused",
      "Nothing answers at 127.0.0.1:9.",
    ],
    [
      "refused, the host's case as the URL writes it",
      noAnswer("https://mesh.example.com"),
      "https://MESH.Example.com",
      "refused",
      "Nothing answers at mesh.example.com:443.",
    ],
    [
      "refused, IPv6",
      noAnswer("https://[::1]:8443"),
      "https://[::1]:8443",
      "refused",
      "Nothing answers at [::1]:8443.",
    ],
    [
      "unresolved",
      noAnswer("https://mesh.example.invalid"),
      "https://mesh.example.invalid",
      "unresolved",
      "mesh.example.invalid is not a known name.",
    ],
    ["certificate", noAnswer("https://10.0.0.5"), "https://10.0.0.5", "certificate", CERTIFICATE_HINT],
    [
      "timeout",
      noAnswer("https://mesh.example.com:8443"),
      "https://mesh.example.com:8443",
      "timeout",
      "mesh.example.com:8443 does not answer in time.",
    ],
    ["other", noAnswer("https://mesh.example.com"), "https://mesh.example.com", "other", null],

    // No hint.
    ["a 500", "Velmora API error (500 Internal Server Error): oops", "https://mesh.example.com", undefined, null],
    [
      "too many redirects",
      "error following redirect for url (https://mesh.example.com/api/peers)",
      "https://mesh.example.com",
      undefined,
      null,
    ],
    ["a text of the page's own", "No token on this computer", "https://mesh.example.com", undefined, null],
    ["the start of a text further in", "oops: builder error", "mesh.example.com", undefined, null],
  ])("%s", (_name, text, apiUrl, problem, expected) => {
    expect(hintFor(text, apiUrl, problem)).toBe(expected);
  });
});

describe("isConnectionProblem", () => {
  it.each<[unknown, boolean]>([
    ["refused", true],
    ["other", true],
    ["Refused", false],
    ["", false],
    [null, false],
    [1, false],
  ])("%j: %s", (value, expected) => {
    expect(isConnectionProblem(value)).toBe(expected);
  });
});
