import type { Peer } from "../model/types";
import { ROW_CLASS, ROW_TEXT_CLASS } from "./listMarkup";
import { rowClasses as classes } from "./listStyles";

export { COPY_FEEDBACK_MS } from "./copyFeedback";

export interface PeerRowProps {
  peer: Peer;
  favorited: boolean;
  /** The row shows the check mark of a copy that just worked. */
  copied: boolean;
  /** The peer is watched: a mark follows its name. */
  watched?: boolean;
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

/** The row as one item: "web-1, connected, 100.64.0.11 · Linux", and ", watched" for a watched peer. */
function rowName(peer: Peer, address: string | null, watched: boolean): string {
  const name = `${peer.name}, ${peer.connected ? "connected" : "disconnected"}, ${detailLine(address, peer.os)}`;
  return watched ? `${name}, watched` : name;
}

function copyName(peer: Peer, address: string | null, copied: boolean): string {
  // The row's copy feedback also follows copies from its menu, of other texts.
  if (copied) return `Copied from ${peer.name}`;
  return `${copyLabel(address, false)} of ${peer.name}`;
}

/**
 * One peer: star, connection dot, name and address, copy button. A plain
 * function of its inputs, without state or handlers of its own: a list holds
 * thousands of rows, so the list keeps the copy feedback and takes the clicks
 * of every row's buttons (`rowButtonOf`).
 */
export function PeerRow({ peer, favorited, copied, watched = false, rowKey, position, setSize }: PeerRowProps) {
  const address = addressOf(peer);
  const favoriteLabel = favorited ? "Unfavorite" : "Favorite";
  return (
    // Focusable for the list's arrow keys, but no Tab stop: the list may hold thousands of rows.
    <div
      key={rowKey}
      class={ROW_CLASS}
      role="listitem"
      aria-label={rowName(peer, address, watched)}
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
      >
        {favorited ? "★" : "☆"}
      </button>
      <span class={peer.connected ? classes.dotConnected : classes.dotDisconnected} />
      <div class={ROW_TEXT_CLASS}>
        {watched ? (
          // The name is cut before the mark, which stays in view.
          <div class={classes.nameLineWatched}>
            <span class={classes.nameText}>{peer.name}</span>
            <span class={classes.watchedMark} role="img" aria-label="watched" />
          </div>
        ) : (
          <div class={classes.nameLine}>{peer.name}</div>
        )}
        <div class={classes.detailLine}>{detailLine(address, peer.os)}</div>
      </div>
      <button
        type="button"
        class={copyClass(copied)}
        title={copyLabel(address, copied)}
        aria-label={copyName(peer, address, copied)}
        disabled={!address}
      />
    </div>
  );
}
