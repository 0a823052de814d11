// The one way the page reaches the native side: a named call with an object of
// arguments, answered by a promise that resolves with a JSON value or rejects
// with an error text. The native side answers with the value's JSON text.

import { BRIDGE_HANDLER } from "./identity";

interface ReplyingHandler {
  postMessage(message: unknown): Promise<string>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: Record<string, ReplyingHandler | undefined> };
  }
}

export function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  const handler = window.webkit?.messageHandlers?.[BRIDGE_HANDLER];
  if (!handler) {
    return Promise.reject("the native bridge is not available");
  }
  return handler.postMessage({ command, args }).then((text) => JSON.parse(text) as T);
}

/** The text of a failure: its message for an Error, otherwise the value as text. */
export function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : String(failure);
}
