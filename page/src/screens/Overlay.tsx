// A modal card over the window: the keyboard help and "About". Escape, the
// Close button or a click beside the card closes it, and the focus goes back
// where it was.

import type { ComponentChildren } from "preact";
import { useId, useLayoutEffect, useRef } from "preact/hooks";
import { focusForKeyboard } from "../peerList/listMarkup";
import "./overlay.css";

export interface OverlayProps {
  /** The heading, which also names the dialog. */
  title: string;
  /** Names the card for its styles and tests. */
  class: string;
  onClose(): void;
  children: ComponentChildren;
  /** The buttons at its foot; a Close button where none are given. */
  actions?: ComponentChildren;
}

export function Overlay({ title, class: className, onClose, children, actions }: OverlayProps) {
  const card = useRef<HTMLDivElement>(null);
  const headingId = useId();

  useLayoutEffect(() => {
    const before = document.activeElement;
    focusForKeyboard(card.current!, { preventScroll: true });
    return () => {
      if (before instanceof HTMLElement && before.isConnected) focusForKeyboard(before, { preventScroll: true });
    };
  }, []);

  return (
    <div
      class="overlay"
      onClick={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={card}
        class={`overlay-card ${className}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={headingId}
        tabIndex={-1}
        onKeyDown={(event) => {
          // The screen's own keys stay with the screen underneath.
          event.stopPropagation();
          if (event.key !== "Escape") return;
          event.preventDefault();
          onClose();
        }}
      >
        <h2 id={headingId}>{title}</h2>
        {children}
        <div class="overlay-actions">
          {actions ?? (
            <button type="button" onClick={onClose}>
              Close
            </button>
          )}
        </div>
      </div>
    </div>
  );
}
