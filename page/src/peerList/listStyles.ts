import type { JSX } from "preact";

/**
 * A style object as the text of an element's style attribute. The list's
 * elements carry their styles inline; one text set per element is much
 * cheaper for the webview than one property at a time, which is what an
 * object costs with thousands of rows.
 */
export function inlineStyle(style: JSX.CSSProperties): string {
  return Object.entries(style)
    .map(([name, value]) => `${name.replace(/[A-Z]/g, (c) => `-${c.toLowerCase()}`)}: ${String(value)}`)
    .join("; ");
}
