// Every call the page makes to the native side, typed by name so that the
// arguments and the answer of each call are checked at the call site.

import { type ConnectionProblem, isConnectionProblem } from "../model/failureHint";
import type { Credentials, Peer } from "../model/types";
import { invoke } from "./bridge";

type ApiArgs = { apiUrl: string; token: string };
type AccountArgs = { apiUrl: string; account: string };

/** The build's identity and where this user's files are, as "About" shows them. */
export interface AppAbout {
  version: string;
  /** As SPDX names it. */
  license: string;
  homepage: string;
  /** The settings file's path. */
  settings: string;
  /** The folder of every account's kept list. */
  keptLists: string;
}

/** Arguments and answer of each command and facility operation. */
export type Commands = {
  /** Rejects with the plain text of the failure (see model/failureKind.ts). */
  fetch_peers: { args: ApiArgs; result: Peer[] };
  test_connection: { args: ApiArgs; result: null };
  /** Why the URL cannot be reached; asked without the token, after a call that got no answer. */
  connection_problem: { args: { apiUrl: string }; result: string };
  get_server_name: { args: ApiArgs; result: string };
  /** The URL's plain keyring item: that of the first account at the URL. */
  store_token: { args: ApiArgs; result: null };
  load_token: { args: { apiUrl: string }; result: string | null };
  delete_token: { args: { apiUrl: string }; result: null };
  /** The keyring item of a further account at the URL, told apart by the account's id. */
  store_account_token: { args: AccountArgs & { token: string }; result: null };
  load_account_token: { args: AccountArgs; result: string | null };
  delete_account_token: { args: AccountArgs; result: null };
  /** The counts as decimal texts, the favourites and the accounts as JSON texts, `asOf` a time or "" (see tray.ts). */
  update_tray: {
    args: { connected: string; total: string; favorites: string; accounts: string; asOf: string };
    result: null;
  };
  clear_tray: { args: Record<string, never>; result: null };
  /** How the account shown fares (see model/refreshHealth.ts); `since` is a time of day for "unreachable", else "". */
  update_tray_health: { args: { health: "none" | "rejected" | "unreachable"; since: string }; result: null };
  /**
   * `account` is "" for the first account at the URL and the account's id for
   * a further one; the answer's `savedAt` is in milliseconds since the epoch.
   */
  load_kept_list: { args: AccountArgs; result: { peers: unknown; savedAt: number } | null };
  /**
   * `peers` is the JSON text of a "fetch_peers" answer, which the native side
   * reads as a peer list again, keeps, and records in the account's history;
   * `at` is the page clock's time of the answer in milliseconds as decimal text.
   */
  save_kept_list: { args: AccountArgs & { peers: string; at: string }; result: null };
  /** The answer at `at` is the very text kept last: the kept list's time moves on, and it is recorded from the file. */
  renew_kept_list: { args: AccountArgs & { at: string }; result: null };
  delete_kept_list: { args: AccountArgs; result: null };
  delete_history: { args: AccountArgs; result: null };
  /** `peer` is the peer's id, `from` and `to` milliseconds as decimal text (see historyQueries.ts). */
  peer_history: { args: AccountArgs & { peer: string; from: string; to: string }; result: unknown };
  /** `before` is milliseconds as decimal text or "" for now, `limit` decimal text, `name` a part of a name or "". */
  history_events: { args: AccountArgs & { before: string; limit: string; name: string }; result: unknown };
  show_notification: { args: { summary: string; body: string }; result: null };
  "store:load": { args: { path: string }; result: number };
  /** The value (null when absent) and whether the key is present. */
  "store:get": { args: { rid: number; key: string }; result: [unknown, boolean] };
  "store:set": { args: { rid: number; key: string; value: unknown }; result: null };
  /** Whether the key was present. */
  "store:delete": { args: { rid: number; key: string }; result: boolean };
  "store:save": { args: { rid: number }; result: null };
  /** Why the settings file was not read, until a save has kept or replaced it; else null. */
  "store:notice": { args: { rid: number }; result: string | null };
  "window:set_title": { args: { title: string }; result: null };
  "clipboard:write_text": { args: { text: string }; result: null };
  /** The terminal program the desktop would use, or null when there is none. */
  find_terminal: { args: Record<string, never>; result: string | null };
  /** `host` is checked again there; a host that fails the check is refused. */
  /** `user` and `port` are a note's, checked again there; "" or left out: none. */
  open_ssh_in_terminal: { args: { host: string; user?: string; port?: string }; result: null };
  open_in_browser: { args: { host: string }; result: null };
  /** `settingsFile` is the path the settings store is opened with. */
  app_about: { args: { settingsFile: string }; result: AppAbout };
  /** Whether the desktop asks for light or dark colours; from the first call on, changes come as "color-scheme" messages. */
  desktop_color_scheme: { args: Record<string, never>; result: "dark" | "light" };
  /**
   * Asks where to save `text` in the desktop's save dialog, offering
   * `suggestedName` (a file name, or "~/.ssh/" and one), and writes it there:
   * the path written, or null when the user cancelled.
   */
  export_to_file: { args: { suggestedName: string; text: string }; result: string | null };
};

export type CommandName = keyof Commands;

/** The SSH user and port a peer's note sets, each where it is set. */
export interface SshLogin {
  user?: string | null;
  port?: number | null;
}

export type Call = <K extends CommandName>(command: K, args: Commands[K]["args"]) => Promise<Commands[K]["result"]>;

/** Calls a command through the bridge; rejects with the native side's error text. */
export const call: Call = (command, args) => invoke(command, args);

function apiArgs(credentials: Credentials): ApiArgs {
  return { apiUrl: credentials.apiUrl, token: credentials.token };
}

export function testConnection(credentials: Credentials): Promise<null> {
  return call("test_connection", apiArgs(credentials));
}

/** Why the URL cannot be reached; "other" for any answer that is none of the known ones. */
export async function connectionProblem(apiUrl: string): Promise<ConnectionProblem> {
  const problem: unknown = await call("connection_problem", { apiUrl });
  return isConnectionProblem(problem) ? problem : "other";
}

export function getServerName(credentials: Credentials): Promise<string> {
  return call("get_server_name", apiArgs(credentials));
}

/** Sets the title of the page's own window; a failure is of no interest to the page. */
export function setWindowTitle(title: string): void {
  call("window:set_title", { title }).catch(() => undefined);
}

/** Puts the text on the system clipboard as plain text; rejects with the facility's error text. */
export async function writeClipboardText(text: string): Promise<void> {
  await call("clipboard:write_text", { text });
}

/** Saves an export where the user chooses: the path written, or null when cancelled; rejects with why it was not written. */
export function exportToFile(suggestedName: string, text: string): Promise<string | null> {
  return call("export_to_file", { suggestedName, text });
}

/** Shows a desktop notification; a desktop without a notification service only loses it. */
export function showNotification(summary: string, body: string): void {
  call("show_notification", { summary, body }).catch(() => undefined);
}

/** Whether the desktop has a terminal to open SSH in. */
export async function findTerminal(): Promise<boolean> {
  return (await call("find_terminal", {})) !== null;
}

/**
 * Starts `ssh HOST`, or with a note's login `ssh -p PORT USER@HOST`, in the
 * desktop's terminal; rejects with the native side's reason.
 */
export async function openSshInTerminal(host: string, login: SshLogin = {}): Promise<void> {
  const args: Commands["open_ssh_in_terminal"]["args"] = { host };
  if (login.user) args.user = login.user;
  if (login.port) args.port = String(login.port);
  await call("open_ssh_in_terminal", args);
}

/** Hands http://HOST/ to the desktop's browser; rejects with the native side's reason. */
export async function openInBrowser(host: string): Promise<void> {
  await call("open_in_browser", { host });
}
