// Whether the desktop has a terminal for "Open SSH in a terminal": asked of
// the native side once, when first needed, and kept for the page's life.

import { createContext } from "preact";
import { useEffect, useRef, useState } from "preact/hooks";
import { findTerminal } from "../native/commands";

/** The native side's answer; null until it comes, or when it could not tell. */
export type TerminalFound = boolean | null;

/** The answer as the list's menu, keys and details card reach it. */
export const TerminalFoundContext = createContext<TerminalFound>(null);

/**
 * Asks the first time `wanted` is true, never again; a failed question
 * leaves the answer unknown.
 */
export function useTerminalFound(wanted: boolean, find: () => Promise<boolean> = findTerminal): TerminalFound {
  const [found, setFound] = useState<TerminalFound>(null);
  const asked = useRef(false);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );
  useEffect(() => {
    if (!wanted || asked.current) return;
    asked.current = true;
    find().then(
      (answer) => mounted.current && setFound(answer),
      () => undefined,
    );
  }, [wanted]);
  return found;
}
