import { createContext } from "preact";
import { memo } from "preact/compat";
import { useContext, useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { Peer } from "../model/types";
import { type CopyFeedback, createCopyFeedback } from "./copyFeedback";
import { ROW_CLASS, ROW_TEXT_CLASS } from "./listMarkup";
import { rowClasses as classes } from "./listStyles";

export { COPY_FEEDBACK_MS } from "./copyFeedback";

/**
 * The list's copy feedback, by row identity. A row drawn without it (alone,
 * outside a list) keeps its own for as long as it is drawn.
 */
export const CopyFeedbackContext = createContext<CopyFeedback | null>(null);

export interface PeerRowProps {
  peer: Peer;
  favorited: boolean;
  onToggleFavorite: (peerId: string) => void;
  /** The row's identity in the list's copy feedback; the peer's id by default. */
  feedbackKey?: string;
  /** The row's identity within its section. */
  rowKey?: string;
  /** The row's place in its section, from 1, and the section's number of rows. */
  position?: number;
  setSize?: number;
}

/** The row's address: the peer's ip when it holds a text, otherwise none. */
function addressOf(peer: Peer): string | null {
  return peer.ip ? peer.ip : null;
}

/** The second line: the address or "no ip", then the operating system if known. */
function detailLine(address: string | null, os: string | null): string {
  return (address ?? "no ip") + (os ? ` · ${os}` : "");
}

/** The copy button's class; a disabled button takes its opacity and cursor from the rule for :disabled. */
function copyClass(copied: boolean): string {
  return copied ? classes.copyCopied : classes.copy;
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

/** The copy feedback the row shows: the list's, or its own when drawn alone. */
function useCopied(key: string): { feedback: CopyFeedback; copied: boolean } {
  const shared = useContext(CopyFeedbackContext);
  const mounted = useRef(true);
  const own = useMemo(() => (shared ? null : createCopyFeedback(() => mounted.current)), [shared]);
  const feedback = shared ?? own!;
  const [, redraw] = useState(0);
  const copied = feedback.isCopied(key);
  useEffect(() => {
    mounted.current = true;
    const unsubscribe = feedback.subscribe(key, () => redraw((n) => n + 1));
    // A reset that came between the draw and this subscription.
    if (feedback.isCopied(key) !== copied) redraw((n) => n + 1);
    return () => {
      mounted.current = false;
      unsubscribe();
    };
  }, [feedback, key]);
  return { feedback, copied };
}

function PeerRowView({ peer, favorited, onToggleFavorite, feedbackKey, rowKey, position, setSize }: PeerRowProps) {
  const { feedback, copied } = useCopied(feedbackKey ?? peer.id);
  const address = addressOf(peer);
  const favoriteLabel = favorited ? "Unfavorite" : "Favorite";
  const copyTitle = copyLabel(address, copied);

  const copyAddress = async (event: Event) => {
    event.preventDefault();
    event.stopPropagation();
    if (!address) return;
    await feedback.copy(feedbackKey ?? peer.id, address);
  };

  return (
    // Focusable for the list's arrow keys, but no Tab stop: the list may hold thousands of rows.
    <div
      class={ROW_CLASS}
      role="listitem"
      aria-label={rowName(peer, address)}
      aria-posinset={position}
      aria-setsize={setSize}
      tabIndex={-1}
      data-peer-id={peer.id}
      data-row-key={rowKey}
    >
      <button
        type="button"
        class={favorited ? classes.starOn : classes.starOff}
        title={favoriteLabel}
        aria-label={`${favoriteLabel} ${peer.name}`}
        onClick={() => onToggleFavorite(peer.id)}
      >
        {favorited ? "★" : "☆"}
      </button>
      <span class={peer.connected ? classes.dotConnected : classes.dotDisconnected} />
      <div class={ROW_TEXT_CLASS}>
        <div class={classes.nameLine}>{peer.name}</div>
        <div class={classes.detailLine}>{detailLine(address, peer.os)}</div>
      </div>
      <button
        type="button"
        class={copyClass(copied)}
        title={copyTitle}
        aria-label={copyName(peer, address, copied)}
        disabled={!address}
        onClick={copyAddress}
      />
    </div>
  );
}

/**
 * One peer: star, connection dot, name and address, copy button. Drawn again
 * only when its own inputs change, since a list holds thousands of rows.
 */
export const PeerRow = memo(PeerRowView);
