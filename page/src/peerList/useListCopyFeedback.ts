// The list's copy feedback, by row identity: a row the window takes away and
// brings back shows the check mark it had; a row whose identity has gone
// loses it.

import { useEffect, useMemo, useState } from "preact/hooks";
import { createCopyFeedback } from "./copyFeedback";
import type { ListWindow } from "./useListWindow";

/** The copy feedback's key of a row: the section id's length keeps ids with hyphens apart. */
export function feedbackKey(sectionId: string, rowKey: string): string {
  return `${sectionId.length}:${rowKey}`;
}

/** The feedback the rows are drawn with, and `copyInRow` to copy with a row's own feedback. */
export function useListCopyFeedback(list: ListWindow) {
  const presentKey = (key: string) => {
    const colon = key.indexOf(":");
    const rowKey = key.slice(colon + 1);
    return list.indexOfId({ sectionId: rowKey.slice(0, Number(key.slice(0, colon))), rowKey }) >= 0;
  };
  const copy = useMemo(() => {
    const feedback = createCopyFeedback(presentKey);
    return {
      feedback,
      copyInRow(row: HTMLElement, text: string) {
        const block = row.closest<HTMLElement>("[data-section-id]");
        const rowKey = row.dataset.rowKey;
        if (block?.dataset.sectionId === undefined || rowKey === undefined) return;
        void feedback.copy(feedbackKey(block.dataset.sectionId, rowKey), text);
      },
    };
  }, []);
  // The list draws its rows with their check marks, so it draws again when one comes or goes.
  const [, redraw] = useState(0);
  useEffect(() => copy.feedback.watch(() => redraw((n) => n + 1)), []);
  // A row whose identity has gone loses its feedback; rows merely outside the window keep it.
  useEffect(() => copy.feedback.keepOnly(presentKey), [list.layout]);
  return copy;
}
