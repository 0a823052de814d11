import { useState } from "preact/hooks";

/** How long a failed action's text stays. */
export const NOTICE_MS = 8000;

interface Shown {
  text: string;
  /** Tells one failure from the next, so that the same text is announced again. */
  serial: number;
}

type Setter = (shown: Shown | null) => void;

/** Draws the notice; its state lives here so that showing it does not draw the list again. */
function NoticeLayer({ bind }: { bind: { current: Setter } }) {
  const [shown, setShown] = useState<Shown | null>(null);
  bind.current = setShown;
  return (
    shown && (
      <div key={shown.serial} class="action-notice error" role="alert">
        {shown.text}
      </div>
    )
  );
}

/**
 * Why a peer action failed, at the foot of the window for a while: the
 * desktop's answer comes after the menu has closed, so it cannot go there.
 */
export function createActionNotice() {
  let timer: ReturnType<typeof setTimeout> | undefined;
  let serial = 0;
  const layer: { current: Setter } = { current: () => {} };
  const clear = () => {
    clearTimeout(timer);
    layer.current(null);
  };
  return {
    show(text: string) {
      clearTimeout(timer);
      layer.current({ text, serial: ++serial });
      timer = setTimeout(() => layer.current(null), NOTICE_MS);
    },
    /** Takes the notice away: the next action starts afresh. */
    clear,
    dispose: () => clearTimeout(timer),
    layer: () => <NoticeLayer bind={layer} />,
  };
}

export type ActionNotice = ReturnType<typeof createActionNotice>;
