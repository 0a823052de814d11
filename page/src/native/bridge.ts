// The one way the page reaches the native side: a named call with an object of
// arguments, answered by a promise that resolves with a JSON value or rejects
// with an error. The native side answers with the value's JSON text.

import type { FailureKind } from "../model/refreshHealth";
import { BRIDGE_HANDLER } from "./identity";

interface ReplyingHandler {
  postMessage(message: unknown): Promise<string>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReplyingHandler | undefined> };
  }
}

/** A rejection from the native side: its text, and for a management API call what went wrong. */
export class NativeError extends Error {
  constructor(
    message: string,
    readonly failure: FailureKind | null = null,
  ) {
    super(message);
    this.name = "NativeError";
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function failureKind(detail: Record<string, unknown>): FailureKind | null {
  if (detail.kind === "status" && Number.isInteger(detail.status))
    return { kind: "status", status: detail.status as number };
  if (detail.kind === "no_response") return { kind: "no_response" };
  return null;
}

/**
 * The native side's rejection as an error. Most are a plain text; a
 * management API call's failure that the page acts on is the JSON text of
 * an object with the text as "message" and what went wrong beside it. No
 * plain text of the native side starts with "{".
 */
export function nativeError(text: string): NativeError {
  if (text.startsWith("{")) {
    try {
      const detail: unknown = JSON.parse(text);
      if (isObject(detail) && typeof detail.message === "string") {
        return new NativeError(detail.message, failureKind(detail));
      }
    } catch {
      // Not JSON after all: a plain text.
    }
  }
  return new NativeError(text);
}

/** The answer's JSON text as the native side wrote it, for a caller that keeps the text too. */
export function invokeForText(command: string, args: Record<string, unknown> = {}): Promise<string> {
  const handler = window.webkit?.messageHandlers?.[BRIDGE_HANDLER];
  if (!handler) {
    return Promise.reject("the native bridge is not available");
  }
  return handler.postMessage({ command, args }).catch((failure: unknown) => {
    throw nativeError(failure instanceof Error ? failure.message : String(failure));
  });
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invokeForText(command, args).then((text) => JSON.parse(text) as T);
}

/** The text of a failure: its message for an Error, otherwise the value as text. */
export function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** What went wrong in a failed management API call; null when it is not known. */
export function failureKindOf(failure: unknown): FailureKind | null {
  return failure instanceof NativeError ? failure.failure : null;
}
