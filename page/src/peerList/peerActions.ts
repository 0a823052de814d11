// The actions on a peer's host that the copy menu, the row's keys and the
// details card offer: which of them the peer allows, why one is closed, and
// taking one.

import { displayName, oneLine } from "../model/displayName";
import { peerHost, sshCommand } from "../model/peerHost";
import type { Peer } from "../model/types";
import { errorText } from "../native/bridge";
import { openInBrowser, openSshInTerminal, type SshLogin } from "../native/commands";
import type { TerminalFound } from "../state/terminal";

export type PeerActionKind = "copy-ssh" | "open-ssh" | "open-browser";

export interface PeerAction {
  kind: PeerActionKind;
  label: string;
  /** The host the action reaches; null when the action is closed. */
  host: string | null;
  /** Why the action is closed, as the user reads it; null when it is open. */
  reason: string | null;
}

export const NO_TERMINAL = "No terminal found";

/** A native side's error text is cut here: it may quote a path or a URI. */
export const FAILURE_MAX = 240;

const LABELS: Record<PeerActionKind, string> = {
  "copy-ssh": "Copy SSH command",
  "open-ssh": "Open SSH in a terminal",
  "open-browser": "Open in browser",
};

/**
 * Why the peer's host is refused, quoting the text that was checked: it is
 * the server's, so it is shown on one line, cut and isolated.
 */
function hostReason(peer: Pick<Peer, "dns_label" | "ip">, problem: string): string {
  const checked = peer.dns_label || peer.ip || "";
  return checked === "" ? problem : `${problem}: ${displayName(checked)}`;
}

/**
 * The peer's actions in menu order. A refused host closes all three (they
 * never fall back to the address); `terminal` false closes the terminal's
 * action alone, while null (not known) leaves it to the native side to say.
 */
export function peerActions(peer: Peer, terminal: TerminalFound): PeerAction[] {
  const reached = peerHost(peer);
  const refused = "problem" in reached ? hostReason(peer, reached.problem) : null;
  const host = "host" in reached ? reached.host : null;
  const action = (kind: PeerActionKind, reason: string | null): PeerAction => ({
    kind,
    label: LABELS[kind],
    host: reason === null ? host : null,
    reason,
  });
  return [
    action("copy-ssh", refused),
    action("open-ssh", refused ?? (terminal === false ? NO_TERMINAL : null)),
    action("open-browser", refused),
  ];
}

export interface PeerActionEffects {
  /** Copies the text with the row's feedback, as the other copy items do. */
  copy(text: string): void;
  /** Shows why a native call failed. */
  fail(text: string): void;
}

/** Takes an open action, the SSH ones with the login of the peer's note; a closed one does nothing. */
export function takePeerAction(action: PeerAction, effects: PeerActionEffects, login: SshLogin = {}): void {
  const host = action.host;
  if (host === null) return;
  if (action.kind === "copy-ssh") {
    effects.copy(sshCommand(host, login));
    return;
  }
  const [call, failed] =
    action.kind === "open-ssh"
      ? [() => openSshInTerminal(host, login), "Could not open SSH in a terminal"]
      : [() => openInBrowser(host), "Could not open in a browser"];
  call().catch((failure: unknown) => {
    console.error("peer action failed", action.kind, failure);
    effects.fail(`${failed}: ${oneLine(errorText(failure), FAILURE_MAX)}`);
  });
}
