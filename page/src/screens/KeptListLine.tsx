import { useContext, useEffect, useState } from "preact/hooks";
import { keptListLine } from "../model/keptListAge";
import { ClockContext } from "../state/clockContext";

/** How often the age is worked out again; it is told in whole minutes. */
export const KEPT_LIST_TICK_MS = 30000;

/**
 * "List from 10:42, 12 minutes ago", its age kept current while it shows:
 * for the list kept from an earlier run, and for this run's while its
 * refreshes keep failing.
 */
export function KeptListLine({ savedAt }: { savedAt: Date }) {
  const clock = useContext(ClockContext);
  // The tick only draws the line again; each drawing reads the clock, so the
  // first one after the window shows again is right too. Hidden, nothing is drawn.
  const [, setTick] = useState(0);
  useEffect(() => clock.every(KEPT_LIST_TICK_MS, () => !document.hidden && setTick((tick) => tick + 1)), [clock]);
  return (
    <div class="kept-list" role="status">
      {keptListLine(savedAt.getTime(), clock.now())}
    </div>
  );
}
