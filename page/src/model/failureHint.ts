// The line under a failure's text that says what it means and what to do.
// Told from the fixed starts of the text (failureKind.ts) and from the URL
// the user gave, never from what the server wrote after them.

import { baseUrl } from "./accountUrl";
import { failureKindFromText, isBuilderError, isNoResponse, isParseFailure } from "./failureKind";

/** The answers of the native "connection_problem" command. */
export const CONNECTION_PROBLEMS = ["refused", "unresolved", "certificate", "timeout", "other"] as const;
export type ConnectionProblem = (typeof CONNECTION_PROBLEMS)[number];

export function isConnectionProblem(value: unknown): value is ConnectionProblem {
  return (CONNECTION_PROBLEMS as readonly unknown[]).includes(value);
}

export const ADD_SCHEME_HINT = "Add https:// in front of the address.";
export const API_SUFFIX_HINT = "The address should end before /api; the app adds /api/peers itself.";
export const REJECTED_HINT =
  "The server rejected the token. It may have been revoked or have expired: make a new one in the management dashboard.";
export const NOT_AN_API_HINT = "This address answers, but not as a management API.";
export const CERTIFICATE_HINT =
  "The server's certificate is not trusted: a private CA belongs in the system's trust store.";

function parsed(base: string): URL | null {
  try {
    return new URL(base);
  } catch {
    return null;
  }
}

function connectionHint(url: URL | null, problem: ConnectionProblem): string | null {
  if (url === null) return null;
  const host = url.hostname;
  const port = url.port !== "" ? url.port : url.protocol === "http:" ? "80" : "443";
  switch (problem) {
    case "refused":
      return `Nothing answers at ${host}:${port}.`;
    case "unresolved":
      return `${host} is not a known name.`;
    case "certificate":
      return CERTIFICATE_HINT;
    case "timeout":
      return `${host}:${port} does not answer in time.`;
    case "other":
      return null;
  }
}

/**
 * The hint for a failure's `text` after a call with `apiUrl`; null where
 * there is none. `problem` is the "connection_problem" answer for a call
 * that got no answer (see isNoResponse); until it comes there is no hint.
 */
export function hintFor(text: string, apiUrl: string, problem?: ConnectionProblem): string | null {
  const base = baseUrl(apiUrl);
  if (isBuilderError(text)) return base.includes("://") ? null : ADD_SCHEME_HINT;
  const url = parsed(base);
  if (isNoResponse(text)) return problem === undefined ? null : connectionHint(url, problem);
  const { status } = failureKindFromText(text);
  const answered = status !== null || isParseFailure(text);
  if (!answered) return null;
  // The app's own "/api/peers" then follows a second "/api": whatever the server says of that path.
  if (url !== null && url.pathname.endsWith("/api")) return API_SUFFIX_HINT;
  if (status === 401 || status === 403) return REJECTED_HINT;
  if (status === 404 || isParseFailure(text)) return NOT_AN_API_HINT;
  return null;
}
