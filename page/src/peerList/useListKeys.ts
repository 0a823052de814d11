// The peer list's keys, copy menu and details card over its window, focus
// and copy feedback.

import type { JSX } from "preact";
import { useMemo } from "preact/hooks";
import { usePeerListInteractions } from "./listInteractions";
import type { ListFocus } from "./useListFocus";
import type { ListWindow } from "./useListWindow";

export interface ListKeysOptions {
  list: ListWindow;
  focus: ListFocus;
  copyInRow(row: HTMLElement, text: string): void;
  onToggleCollapsed(sectionId: string): void;
  onToggleFavorite(peerId: string): void;
  onExitTop?(): void;
}

type FocusEvent = JSX.TargetedFocusEvent<HTMLElement>;

/** Spread `handlers` on the list's element and draw `overlays()` inside it. */
export function useListKeys({
  list,
  focus,
  copyInRow,
  onToggleCollapsed,
  onToggleFavorite,
  onExitTop,
}: ListKeysOptions) {
  const interactions = usePeerListInteractions({
    layout: list.layout,
    onToggleCollapsed,
    onToggleFavorite,
    onExitTop,
    indexOfElement: list.indexOfElement,
    focusIndex: focus.focusIndex,
    pageHeight: list.pageHeight,
    peerOfRow: list.peerOfRow,
    copyInRow,
  });
  // The details card follows the focus first, then the list notes where it is.
  const handlers = useMemo(
    () => ({
      ...interactions.handlers,
      onFocusIn(event: FocusEvent) {
        interactions.handlers.onFocusIn(event);
        focus.tracking.onFocusIn(event);
      },
      onFocusOut(event: FocusEvent) {
        interactions.handlers.onFocusOut(event);
        focus.tracking.onFocusOut(event);
      },
    }),
    [interactions, focus.tracking],
  );
  return { handlers, overlays: interactions.overlays };
}
