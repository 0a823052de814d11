// What the native side tells the page on its own: it dispatches a
// "native-message" event on the page's window, its detail one message.

import { isAccountId } from "../model/accounts";

export const NATIVE_MESSAGE_EVENT = "native-message";

/** The user chose an account in the tray's quick menu. */
export interface SwitchAccountMessage {
  kind: "switch-account";
  account: string;
}

/** The desktop's light or dark preference changed; sent once the page has asked for it. */
export interface ColorSchemeMessage {
  kind: "color-scheme";
  scheme: "dark" | "light";
}

/** The computer woke from sleep: the timers' clock stood still meanwhile, so none is due by itself. */
export interface WokeMessage {
  kind: "woke";
}

export type NativeMessage = SwitchAccountMessage | ColorSchemeMessage | WokeMessage;

/** The message in an event's detail, or null when it is none the page knows. */
export function nativeMessageOf(detail: unknown): NativeMessage | null {
  if (typeof detail !== "object" || detail === null) return null;
  const { kind, account, scheme } = detail as Record<string, unknown>;
  if (kind === "switch-account" && isAccountId(account)) return { kind, account };
  if (kind === "color-scheme" && (scheme === "dark" || scheme === "light")) return { kind, scheme };
  if (kind === "woke") return { kind };
  return null;
}

/** Calls `listener` with each message the native side sends; gives back the function that stops it. */
export function listenToNative(listener: (message: NativeMessage) => void): () => void {
  const onMessage = (event: Event) => {
    const message = nativeMessageOf((event as CustomEvent).detail);
    if (message) listener(message);
  };
  window.addEventListener(NATIVE_MESSAGE_EVENT, onMessage);
  return () => window.removeEventListener(NATIVE_MESSAGE_EVENT, onMessage);
}
