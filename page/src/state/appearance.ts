// The window's colours: the dark ones unless the user chose to follow the
// desktop, then light or dark as the desktop asks. The light palette is the
// root element's data-theme="light" (see styles.css).

import { useEffect, useLayoutEffect, useRef, useState } from "preact/hooks";
import { call, type Call } from "../native/commands";
import { listenToNative } from "../native/nativeMessages";
import type { Appearance, Settings } from "../native/settings";

export type ColorScheme = "dark" | "light";

export const THEME_ATTRIBUTE = "data-theme";

/**
 * The choice kept in the settings and the colours it gives. The desktop is
 * asked only while the choice is to follow it; a page that never follows it
 * never asks. Until it answers, and when it cannot, the colours stay dark.
 */
export function useAppearance(settings: Settings, invoke: Call = call) {
  const [choice, setChoice] = useState<Appearance>("dark");
  const [desktop, setDesktop] = useState<ColorScheme>("dark");
  const latest = useRef(choice);
  latest.current = choice;
  const chosen = useRef(false);

  useEffect(() => {
    settings.loadAppearance().then(
      (stored) => {
        // A choice made before the file answered is the newer one.
        if (!chosen.current) setChoice(stored);
      },
      () => undefined,
    );
  }, [settings]);

  useEffect(() => {
    if (choice !== "follow") return;
    let live = true;
    const stop = listenToNative((message) => {
      if (message.kind === "color-scheme") setDesktop(message.scheme);
    });
    invoke("desktop_color_scheme", {}).then(
      (scheme) => live && setDesktop(scheme === "light" ? "light" : "dark"),
      () => live && setDesktop("dark"),
    );
    return () => {
      live = false;
      stop();
    };
  }, [choice, invoke]);

  const scheme: ColorScheme = choice === "follow" ? desktop : "dark";
  useLayoutEffect(() => {
    const root = document.documentElement;
    if (scheme === "light") root.setAttribute(THEME_ATTRIBUTE, "light");
    else root.removeAttribute(THEME_ATTRIBUTE);
  }, [scheme]);

  const choose = (next: Appearance) => {
    chosen.current = true;
    if (next === latest.current) return;
    latest.current = next;
    setChoice(next);
    // The colours on screen are what counts; a failed write is not reported.
    settings.saveAppearance(next).catch(() => undefined);
  };
  return { choice, scheme, choose };
}
