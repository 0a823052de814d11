// The peer list's styles. Its elements carry them inline, each as one text
// made once here: setting one text per element is much cheaper for the
// webview than one property at a time, which is what a style object costs
// with thousands of rows. The focus ring, which no inline style can express,
// is in styles.css.

import type { JSX } from "preact";

/** A style object as the text of an element's style attribute. */
function inlineStyle(style: JSX.CSSProperties): string {
  return Object.entries(style)
    .map(([name, value]) => `${name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}: ${String(value)}`)
    .join("; ");
}

// The parts that two or more styles share.
const HEADER: JSX.CSSProperties = {
  width: "100%",
  display: "flex",
  alignItems: "center",
  gap: "8px",
  border: "1px solid rgba(255,255,255,0.12)",
  borderRadius: "8px",
  padding: "8px 10px",
  color: "#ffffff",
  textAlign: "left",
  cursor: "pointer",
};
const STAR: JSX.CSSProperties = {
  border: "none",
  background: "none",
  fontSize: "15px",
  padding: "0",
  cursor: "pointer",
};
const DOT: JSX.CSSProperties = { width: "8px", height: "8px", borderRadius: "50%" };
const ONE_LINE: JSX.CSSProperties = { whiteSpace: "nowrap", overflow: "hidden", textOverflow: "ellipsis" };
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

/** The list, and each section's block, header and body. */
export const sectionStyles = {
  list: inlineStyle({ padding: "0 10px 16px" }),
  block: inlineStyle({ marginBottom: "12px" }),
  favoritesHeader: inlineStyle({ ...HEADER, background: "rgba(240,193,75,0.12)" }),
  otherHeader: inlineStyle({ ...HEADER, background: "rgba(255,255,255,0.06)" }),
  marker: inlineStyle({ color: "#b7d0dc" }),
  title: inlineStyle({ flex: "1", fontWeight: 700, fontSize: "13px" }),
  badge: inlineStyle({
    fontSize: "11px",
    color: "#d5e6ee",
    background: "rgba(0,0,0,0.35)",
    borderRadius: "999px",
    padding: "2px 8px",
    fontVariantNumeric: "tabular-nums",
  }),
  body: inlineStyle({ paddingLeft: "4px", paddingTop: "4px" }),
  empty: inlineStyle({ color: "#9bb4c2", fontSize: "12px", padding: "8px" }),
};

/** A peer row and its parts. */
export const rowStyles = {
  row: inlineStyle({
    display: "grid",
    gridTemplateColumns: "22px 10px 1fr auto",
    gap: "8px",
    alignItems: "center",
    padding: "8px 4px",
    borderBottom: "1px solid rgba(255,255,255,0.06)",
  }),
  starOn: inlineStyle({ ...STAR, color: "#f0c14b" }),
  starOff: inlineStyle({ ...STAR, color: "#8eabba" }),
  dotConnected: inlineStyle({ ...DOT, background: "#2bb673" }),
  dotDisconnected: inlineStyle({ ...DOT, background: "#6b7f8a" }),
  // A min-width of zero lets the grid cell shrink, so long texts are cut
  // instead of widening the row.
  textBlock: inlineStyle({ minWidth: "0" }),
  nameLine: inlineStyle({ ...ONE_LINE, color: "#ffffff", fontSize: "13px", fontWeight: 600 }),
  detailLine: inlineStyle({ ...ONE_LINE, color: "#9bb4c2", fontSize: "11px" }),
  copyEnabled: inlineStyle({ ...COPY_ENABLED, color: "#9bb4c2" }),
  copyEnabledCopied: inlineStyle({ ...COPY_ENABLED, color: "#2bb673" }),
  copyDisabled: inlineStyle({ ...COPY_DISABLED, color: "#9bb4c2" }),
  copyDisabledCopied: inlineStyle({ ...COPY_DISABLED, color: "#2bb673" }),
};
