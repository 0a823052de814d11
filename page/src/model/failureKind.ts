// What went wrong in a failed management API call, read from its plain text.
// Only the fixed start of each text is written by our own code; whatever
// follows it (a status's body, a parse description) may come from the server
// and so never decides the kind.

/**
 * `rejected`: the server refused the token (401, 403). `unreachable`: no
 * answer came back, or a 5xx from the server or a proxy in front of it.
 * `other`: anything else (another status, a body that is no peer list, a URL
 * that does not parse); the text says what. `status` is the answer's status
 * code when the text reports one.
 */
export interface FailureKind {
  kind: "rejected" | "unreachable" | "other";
  status: number | null;
}

/** "Velmora API error (401 Unauthorized): …": the status code and a space follow the parenthesis. */
const STATUS_START = /^Velmora API error \(([0-9]{3}) /;
const NO_RESPONSE_START = "error sending request for url (";
const BUILDER_START = "builder error";
const PARSE_START = "Failed to parse peers JSON: ";

/** The URL, or the token, could not make a request: nothing was sent. */
export function isBuilderError(text: string): boolean {
  return text.startsWith(BUILDER_START);
}

/** No answer came back: name resolution, connection, TLS or the response head failed. */
export function isNoResponse(text: string): boolean {
  return text.startsWith(NO_RESPONSE_START);
}

/** A success status whose body is no peer list. */
export function isParseFailure(text: string): boolean {
  return text.startsWith(PARSE_START);
}

export function failureKindFromText(text: string): FailureKind {
  const status = STATUS_START.exec(text);
  if (status) {
    const code = Number(status[1]);
    if (code === 401 || code === 403) return { kind: "rejected", status: code };
    if (code >= 500 && code <= 599) return { kind: "unreachable", status: code };
    return { kind: "other", status: code };
  }
  if (isNoResponse(text)) return { kind: "unreachable", status: null };
  return { kind: "other", status: null };
}
