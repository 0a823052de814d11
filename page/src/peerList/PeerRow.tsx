import { createContext } from "preact";
import { memo } from "preact/compat";
import { useContext, useEffect, useRef, useState } from "preact/hooks";
import type { Peer } from "../model/types";
import { writeClipboardText } from "../native/commands";
import { CopyIcon } from "./CopyIcon";
import { ROW_CLASS, ROW_TEXT_CLASS } from "./listMarkup";
import { rowStyles as styles } from "./listStyles";

/** How long the check mark stays after a successful copy. */
export const COPY_FEEDBACK_MS = 1200;

/**
 * Each drawn row's copy, by the row's element, so that the list's keys and
 * menu can copy any text with that row's own feedback.
 */
export type RowCopies = Map<Element, (text: string) => void>;
export const RowCopiesContext = createContext<RowCopies | null>(null);

export interface PeerRowProps {
  peer: Peer;
  favorited: boolean;
  onToggleFavorite: (peerId: string) => void;
}

/** The row's address: the peer's ip when it holds a text, otherwise none. */
function addressOf(peer: Peer): string | null {
  return peer.ip ? peer.ip : null;
}

/** The second line: the address or "no ip", then the operating system if known. */
function detailLine(address: string | null, os: string | null): string {
  return (address ?? "no ip") + (os ? ` · ${os}` : "");
}

function copyStyle(address: string | null, copied: boolean): string {
  if (address) return copied ? styles.copyEnabledCopied : styles.copyEnabled;
  return copied ? styles.copyDisabledCopied : styles.copyDisabled;
}

function copyLabel(address: string | null, copied: boolean): string {
  if (copied) return "Copied!";
  return `Copy ${address ?? "IPv4"}`;
}

// Names for assistive technology, which reads each control on its own and
// so needs the peer named where the tooltip leaves it to the row.

/** The row as one item: "web-1, connected, 100.64.0.11 · Linux". */
function rowName(peer: Peer, address: string | null): string {
  return `${peer.name}, ${peer.connected ? "connected" : "disconnected"}, ${detailLine(address, peer.os)}`;
}

function copyName(peer: Peer, address: string | null, copied: boolean): string {
  // The row's copy feedback also follows copies from its menu, of other texts.
  if (copied) return `Copied from ${peer.name}`;
  return `${copyLabel(address, false)} of ${peer.name}`;
}

/**
 * Writes the text to the clipboard through the desktop's facility, falling
 * back to the webview's own clipboard. Resolves with whether either worked;
 * failures only reach the console.
 */
async function copyText(text: string): Promise<boolean> {
  try {
    await writeClipboardText(text);
    return true;
  } catch (err) {
    console.error("clipboard write failed", err);
  }
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch (err2) {
    console.error("clipboard fallback failed", err2);
    return false;
  }
}

function PeerRowView({ peer, favorited, onToggleFavorite }: PeerRowProps) {
  const [copied, setCopied] = useState(false);
  // Copies and resets may finish after the row has left the list.
  const mounted = useRef(true);
  useEffect(() => {
    return () => {
      mounted.current = false;
    };
  }, []);

  const address = addressOf(peer);
  const favoriteLabel = favorited ? "Unfavorite" : "Favorite";
  const copyTitle = copyLabel(address, copied);

  const copyWithFeedback = async (text: string) => {
    if (!(await copyText(text)) || !mounted.current) return;
    setCopied(true);
    // Each copy ends its own feedback; a later copy neither cancels nor extends it.
    setTimeout(() => {
      if (mounted.current) setCopied(false);
    }, COPY_FEEDBACK_MS);
  };

  const copyAddress = async (event: Event) => {
    event.preventDefault();
    event.stopPropagation();
    if (!address) return;
    await copyWithFeedback(address);
  };

  const row = useRef<HTMLDivElement>(null);
  const rowCopies = useContext(RowCopiesContext);
  useEffect(() => {
    const element = row.current;
    if (!rowCopies || !element) return;
    rowCopies.set(element, (text) => void copyWithFeedback(text));
    return () => {
      rowCopies.delete(element);
    };
  }, [rowCopies]);

  return (
    // Focusable for the list's arrow keys, but no Tab stop: the list may hold thousands of rows.
    <div
      ref={row}
      class={ROW_CLASS}
      role="listitem"
      aria-label={rowName(peer, address)}
      tabIndex={-1}
      data-peer-id={peer.id}
      style={styles.row}
    >
      <button
        type="button"
        style={favorited ? styles.starOn : styles.starOff}
        title={favoriteLabel}
        aria-label={`${favoriteLabel} ${peer.name}`}
        onClick={() => onToggleFavorite(peer.id)}
      >
        {favorited ? "★" : "☆"}
      </button>
      <span style={peer.connected ? styles.dotConnected : styles.dotDisconnected} />
      <div class={ROW_TEXT_CLASS} style={styles.textBlock}>
        <div style={styles.nameLine}>{peer.name}</div>
        <div style={styles.detailLine}>{detailLine(address, peer.os)}</div>
      </div>
      <button
        type="button"
        style={copyStyle(address, copied)}
        title={copyTitle}
        aria-label={copyName(peer, address, copied)}
        disabled={!address}
        onClick={copyAddress}
      >
        <CopyIcon ok={copied} />
      </button>
    </div>
  );
}

/**
 * One peer: star, connection dot, name and address, copy button. Drawn again
 * only when its own inputs change, since a list holds thousands of rows.
 */
export const PeerRow = memo(PeerRowView);
