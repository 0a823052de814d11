import { createContext, type JSX } from "preact";
import { memo } from "preact/compat";
import { useContext, useEffect, useRef, useState } from "preact/hooks";
import type { Peer } from "../model/types";
import { writeClipboardText } from "../native/commands";
import { CopyIcon } from "./CopyIcon";
import { ROW_CLASS, ROW_TEXT_CLASS } from "./listMarkup";
import { inlineStyle } from "./listStyles";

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

// Each style is made into its attribute text once; STAR, DOT, ONE_LINE and
// COPY are the parts that two or more of them share.
const ROW = inlineStyle({
  display: "grid",
  gridTemplateColumns: "22px 10px 1fr auto",
  gap: "8px",
  alignItems: "center",
  padding: "8px 4px",
  borderBottom: "1px solid rgba(255,255,255,0.06)",
});

const STAR: JSX.CSSProperties = {
  border: "none",
  background: "none",
  fontSize: "15px",
  padding: "0",
  cursor: "pointer",
};
const STAR_ON = inlineStyle({ ...STAR, color: "#f0c14b" });
const STAR_OFF = inlineStyle({ ...STAR, color: "#8eabba" });

const DOT: JSX.CSSProperties = { width: "8px", height: "8px", borderRadius: "50%" };
const DOT_CONNECTED = inlineStyle({ ...DOT, background: "#2bb673" });
const DOT_DISCONNECTED = inlineStyle({ ...DOT, background: "#6b7f8a" });

// A min-width of zero lets the grid cell shrink, so long texts are cut
// instead of widening the row.
const TEXT_BLOCK = inlineStyle({ minWidth: "0" });
const ONE_LINE: JSX.CSSProperties = { whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" };
const NAME_LINE = inlineStyle({ ...ONE_LINE, color: "#ffffff", fontSize: "13px", fontWeight: 600 });
const DETAIL_LINE = inlineStyle({ ...ONE_LINE, color: "#9bb4c2", fontSize: "11px" });

const COPY: JSX.CSSProperties = {
  display: "flex",
  alignItems: "center",
  justifyContent: "center",
  border: "none",
  background: "none",
  borderRadius: "6px",
  padding: "4px",
};
const COPY_ENABLED: JSX.CSSProperties = { ...COPY, opacity: 1, cursor: "pointer" };
const COPY_DISABLED: JSX.CSSProperties = { ...COPY, opacity: 0.35, cursor: "default" };
const COPY_STYLES = {
  enabled: inlineStyle({ ...COPY_ENABLED, color: "#9bb4c2" }),
  enabledCopied: inlineStyle({ ...COPY_ENABLED, color: "#2bb673" }),
  disabled: inlineStyle({ ...COPY_DISABLED, color: "#9bb4c2" }),
  disabledCopied: inlineStyle({ ...COPY_DISABLED, color: "#2bb673" }),
};

/** The row's address: the peer's ip when it holds a text, otherwise none. */
function addressOf(peer: Peer): string | null {
  return peer.ip ? peer.ip : null;
}

/** The second line: the address or "no ip", then the operating system if known. */
function detailLine(address: string | null, os: string | null): string {
  return (address ?? "no ip") + (os ? ` · ${os}` : "");
}

function copyStyle(address: string | null, copied: boolean): string {
  if (address) return copied ? COPY_STYLES.enabledCopied : COPY_STYLES.enabled;
  return copied ? COPY_STYLES.disabledCopied : COPY_STYLES.disabled;
}

function copyLabel(address: string | null, copied: boolean): string {
  if (copied) return "Copied!";
  return `Copy ${address ?? "IPv4"}`;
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
    <div ref={row} class={ROW_CLASS} tabIndex={-1} data-peer-id={peer.id} style={ROW}>
      <button
        type="button"
        style={favorited ? STAR_ON : STAR_OFF}
        title={favoriteLabel}
        aria-label={favoriteLabel}
        onClick={() => onToggleFavorite(peer.id)}
      >
        {favorited ? "★" : "☆"}
      </button>
      <span style={peer.connected ? DOT_CONNECTED : DOT_DISCONNECTED} />
      <div class={ROW_TEXT_CLASS} style={TEXT_BLOCK}>
        <div style={NAME_LINE}>{peer.name}</div>
        <div style={DETAIL_LINE}>{detailLine(address, peer.os)}</div>
      </div>
      <button
        type="button"
        style={copyStyle(address, copied)}
        title={copyTitle}
        aria-label={copyTitle}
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
