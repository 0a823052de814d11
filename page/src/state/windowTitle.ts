// The window's title, in step with what the page shows.

import { useEffect, useRef } from "preact/hooks";
import { setWindowTitle } from "../native/commands";
import { PRODUCT_NAME } from "../native/identity";

export interface WindowTitleInput {
  /** Whether an account is shown. */
  signedIn: boolean;
  /** Two accounts or more: the title names the account shown, or the view of all. */
  several: boolean;
  /** The title of the list shown. */
  title: string;
  /** When the last answer for the account shown was applied; null before its first. */
  answeredAt: Date | null;
}

/**
 * Sets the window title whenever it should change. Signed out it is the
 * product's name, which is also the window's first title, so a start
 * without accounts sets nothing. From two accounts on it is the list's
 * title. With one account it is the server's name, set after each applied
 * answer, so that a start with stored credentials keeps the first title
 * until the server has answered. Failures are ignored.
 */
export function useWindowTitle({ signedIn, several, title, answeredAt }: WindowTitleInput): void {
  // The title that does not wait for answers; null while it follows them.
  const fixed = !signedIn ? PRODUCT_NAME : several ? title : null;
  const last = useRef<{ fixed: string | null; answeredAt: Date | null }>({ fixed: PRODUCT_NAME, answeredAt: null });
  useEffect(() => {
    const before = last.current;
    last.current = { fixed, answeredAt };
    if (fixed !== null) {
      if (fixed !== before.fixed) setWindowTitle(fixed);
    } else if (answeredAt !== null && (answeredAt !== before.answeredAt || before.fixed !== null)) {
      setWindowTitle(title);
    }
  }, [fixed, title, answeredAt]);
}
