// The one way the page reaches the native side: a named call with an object of
// arguments, answered by a promise that resolves with a JSON value or rejects
// with an error. The native side answers with the value's JSON text.

import { type FailureKind, failureKindFromText } from "../model/failureKind";
import { BRIDGE_HANDLER } from "./identity";

interface ReplyingHandler {
  postMessage(message: unknown): Promise<string>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReplyingHandler | undefined> };
  }
}

/** A rejection from the native side, with its plain text as the message. */
export class NativeError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "NativeError";
  }
}

/** The answer's JSON text as the native side wrote it, for a caller that keeps the text too. */
export function invokeForText(command: string, args: Record<string, unknown> = {}): Promise<string> {
  const handler = window.webkit?.messageHandlers?.[BRIDGE_HANDLER];
  if (!handler) {
    return Promise.reject("the native bridge is not available");
  }
  return handler.postMessage({ command, args }).catch((failure: unknown) => {
    throw new NativeError(errorText(failure));
  });
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return invokeForText(command, args).then((text) => JSON.parse(text) as T);
}

/** The text of a failure: its message for an Error, otherwise the value as text. */
export function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}

/** What went wrong in a failed management API call, told by the failure's text. */
export function failureKindOf(failure: unknown): FailureKind {
  return failureKindFromText(errorText(failure));
}
