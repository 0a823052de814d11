// The page's clock as the parts that read the time or tick reach it, without
// passing it through every component.

import { createContext } from "preact";
import { type Clock, realClock } from "../model/clock";

/** The clock the app was given; the real one outside an app. */
export const ClockContext = createContext<Clock>(realClock);
