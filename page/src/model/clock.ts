// The page's one clock: every time it shows or dates (the feeds' times, the
// ages, the kept-list line, the details card) is read from it, and the
// refresh timer and the age's tick run on it.
//
// A driven clock tells two things apart, as a computer does:
// - `advance(ms)`: time passes. Every timer due on the way fires, in the
//   order of its due time, and reads that time as now while it runs. A
//   periodic timer fires once for each period that ends on the way and keeps
//   its phase: one started at 0 with a 30 s period fires at 30 s, 60 s, ...
//   however the advance is cut up.
// - `set(time)`: the clock is set, as a user sets the computer's clock. Only
//   what `now` reads jumps; no timer fires, and each keeps the wait it had.
//   So a test that wants a list two days old sets the clock instead of
//   advancing it and starting a refresh for each 30 s on the way.
//
// The manual clock moves only when driven. The automation clock follows the
// real one as well, so a page under WebDriver refreshes on its own as it
// does for the user, and a test may still move its time.

/** Undoes what returned it; a second call does nothing. */
export type Stop = () => void;

export interface Clock {
  /** Milliseconds since the epoch. */
  now(): number;
  /** Runs `run` every `periodMs` counted from this call, whether or not the last run has ended. */
  every(periodMs: number, run: () => void): Stop;
  /** Runs `run` once, `delayMs` from now. */
  after(delayMs: number, run: () => void): Stop;
}

export interface DrivenClock extends Clock {
  /** Time passes by `ms`: the timers due on the way fire, each once per period that ends; 0 fires those due now. */
  advance(ms: number): void;
  /** The clock reads `time` (milliseconds since the epoch) from here on; timers keep their waits. */
  set(time: number): void;
  /** How many timers wait on it: what a long run counts to see that none pile up. */
  pendingTimers(): number;
}

/** The computer's clock and the page's own timers. */
export const realClock: Clock = {
  now: () => Date.now(),
  every(periodMs, run) {
    const timer = setInterval(run, periodMs);
    return () => clearInterval(timer);
  },
  after(delayMs, run) {
    const timer = setTimeout(run, delayMs);
    return () => clearTimeout(timer);
  },
};

interface Timer {
  /** When it next fires, on the clock's own time line, which `set` does not move. */
  due: number;
  /** Null for a timer that fires once. */
  period: number | null;
  run: () => void;
  /** Orders timers due at the same time by when they were made. */
  order: number;
}

/** What a driven clock follows. */
interface Base {
  /** The computer's clock, which its user may set. */
  now(): number;
  /** A time line of milliseconds that setting the computer's clock does not move; `now` when left out. */
  elapsed?(): number;
  /** Wakes the clock at its next due time; a clock without it moves only when driven. */
  after?(delayMs: number, run: () => void): Stop;
}

/**
 * A clock whose time line is `base`'s elapsed time moved on by every
 * `advance`, and which reads `base`'s own time moved on the same way.
 */
function drivenClock(base: Base): DrivenClock {
  const elapsed = base.elapsed ?? base.now;
  const timers = new Set<Timer>();
  let advanced = 0;
  let shift = 0;
  let made = 0;
  // While a timer runs, the time it was due.
  let running: number | null = null;
  let wake: Stop = () => {};

  const line = () => running ?? elapsed() + advanced;
  // The computer's clock on the time line: what a user's setting of it moves.
  const wall = () => base.now() - elapsed() + line();
  const next = () => {
    let first: Timer | null = null;
    for (const timer of timers) {
      if (!first || timer.due < first.due || (timer.due === first.due && timer.order < first.order)) first = timer;
    }
    return first;
  };
  /**
   * Fires, in order, every timer due by `until`; a periodic one once for each
   * of its periods that end by then. When `late`, as when `base` wakes the
   * clock after the process was stopped, each fires once at `until` instead
   * and keeps its phase, as the page's own timers do: no burst of refreshes.
   */
  const fireUntil = (until: number, late = false) => {
    for (let timer = next(); timer && timer.due <= until; timer = next()) {
      running = late ? until : timer.due;
      if (timer.period === null) timers.delete(timer);
      else if (late) timer.due += (Math.floor((until - timer.due) / timer.period) + 1) * timer.period;
      else timer.due += timer.period;
      try {
        timer.run();
      } finally {
        running = null;
      }
    }
  };
  const arm = () => {
    wake();
    wake = () => {};
    const first = next();
    if (!first || !base.after) return;
    wake = base.after(Math.max(0, first.due - line()), () => {
      fireUntil(line(), true);
      arm();
    });
  };
  const add = (delayMs: number, period: number | null, run: () => void): Stop => {
    const timer: Timer = { due: line() + delayMs, period, run, order: made++ };
    timers.add(timer);
    if (running === null) arm();
    return () => {
      if (timers.delete(timer) && running === null) arm();
    };
  };

  return {
    now: () => wall() + shift,
    every(periodMs, run) {
      const period = Math.max(1, periodMs);
      return add(period, period, run);
    },
    after: (delayMs, run) => add(Math.max(0, delayMs), null, run),
    advance(ms) {
      if (!(ms >= 0)) return;
      fireUntil(line() + ms);
      advanced += ms;
      arm();
    },
    set(time) {
      shift = time - wall();
    },
    pendingTimers: () => timers.size,
  };
}

/** A clock that stands at `start` until it is advanced or set. */
export function createManualClock(start: number): DrivenClock {
  return drivenClock({ now: () => start });
}

/**
 * A clock that follows `base` and may be moved on or set besides: the one a
 * test drives the page with. Its timers count on `elapsed`, so that a
 * computer's clock set back or forward moves only what `now` reads, as the
 * page's own timers do.
 */
export function createAutomationClock(
  base: Clock = realClock,
  elapsed: () => number = () => performance.now(),
): DrivenClock {
  return drivenClock({ now: () => base.now(), elapsed, after: (delayMs, run) => base.after(delayMs, run) });
}

/** Where a test under WebDriver finds the page's clock. */
export const AUTOMATION_CLOCK_KEY = "__velmoraClock";

/**
 * The clock of the page in `host`: the real one, or, while WebDriver drives
 * the page (only the automation build lets it), an automation clock, also
 * put at `host[AUTOMATION_CLOCK_KEY]` for the test to advance or set.
 */
export function pageClock(host: { navigator: { webdriver?: boolean } } = window): Clock {
  if (host.navigator.webdriver !== true) return realClock;
  const clock = createAutomationClock();
  Object.defineProperty(host, AUTOMATION_CLOCK_KEY, { value: clock, configurable: true });
  return clock;
}
