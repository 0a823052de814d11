import { createContext } from "preact";
import { createPortal } from "preact/compat";
import { useState } from "preact/hooks";

/** How long a failed action's text stays. */
export const NOTICE_MS = 8000;

/** A failure's notice, or one that says what was done. */
export type NoticeTone = "error" | "done";

interface Shown {
  text: string;
  tone: NoticeTone;
  /** Tells one failure from the next, so that the same text is announced again. */
  serial: number;
}

type Setter = (shown: Shown | null) => void;

/**
 * The element below the list where the notice goes, so that the list
 * shrinks to make room for it rather than being covered. Without one the
 * notice is drawn where the list draws its overlays.
 */
export const NoticeSlotContext = createContext<NoticeSlotRef | null>(null);

export type NoticeSlotRef = { readonly current: HTMLElement | null };

/** The slot of the list's latest draw. */
type NoticeSlot = { current: NoticeSlotRef | null };

/** Draws the notice; its state lives here so that showing it does not draw the list again. */
function NoticeLayer({ bind, slot }: { bind: { current: Setter }; slot: NoticeSlot }) {
  const [shown, setShown] = useState<Shown | null>(null);
  bind.current = setShown;
  if (!shown) return null;
  // Cut to three lines on screen; the title and the text itself stay whole.
  const notice = (
    <div key={shown.serial} class={`action-notice ${shown.tone}`} role="status" title={shown.text}>
      {shown.text}
    </div>
  );
  const into = slot.current?.current;
  return into ? createPortal(notice, into) : notice;
}

/**
 * Why a peer action failed, at the foot of the window for a while: the
 * desktop's answer comes after the menu has closed, so it cannot go there.
 */
export function createActionNotice(slot: NoticeSlot = { current: null }) {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let serial = 0;
  const layer: { current: Setter } = { current: () => {} };
  const clear = () => {
    clearTimeout(timer);
    layer.current(null);
  };
  return {
    show(text: string, tone: NoticeTone = "error") {
      clearTimeout(timer);
      layer.current({ text, tone, serial: ++serial });
      timer = setTimeout(() => layer.current(null), NOTICE_MS);
    },
    /** Takes the notice away: the next action starts afresh. */
    clear,
    dispose: () => clearTimeout(timer),
    layer: () => <NoticeLayer bind={layer} slot={slot} />,
  };
}

export type ActionNotice = ReturnType<typeof createActionNotice>;
