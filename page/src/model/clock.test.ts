import { afterEach, describe, expect, test, vi } from "vitest";
import {
  AUTOMATION_CLOCK_KEY,
  createAutomationClock,
  createManualClock,
  pageClock,
  realClock,
  type DrivenClock,
} from "./clock";

const START = Date.UTC(2026, 4, 9, 10, 0);

/** Records each firing as "name@ms after START", the clock's reading while it runs. */
function recorder(clock: DrivenClock) {
  const fired: string[] = [];
  const note = (name: string) => () => fired.push(`${name}@${clock.now() - START}`);
  return { fired, note };
}

describe("manual clock", () => {
  test.each([
    {
      name: "due timers fire in the order of their due time, not of their making",
      arrange: (clock: DrivenClock, note: (n: string) => () => void) => {
        clock.after(300, note("c"));
        clock.after(100, note("a"));
        clock.after(200, note("b"));
      },
      steps: [250, 100],
      fired: ["a@100", "b@200", "c@300"],
    },
    {
      name: "timers due at the same time fire in the order they were made",
      arrange: (clock: DrivenClock, note: (n: string) => () => void) => {
        clock.after(100, note("first"));
        clock.after(100, note("second"));
      },
      steps: [100],
      fired: ["first@100", "second@100"],
    },
    {
      name: "a timer not yet due waits, and one due exactly at the end fires",
      arrange: (clock: DrivenClock, note: (n: string) => () => void) => {
        clock.after(100, note("a"));
        clock.after(101, note("b"));
      },
      steps: [100],
      fired: ["a@100"],
    },
    {
      name: "a periodic timer fires once per period across one long advance, between one-off timers",
      arrange: (clock: DrivenClock, note: (n: string) => () => void) => {
        clock.every(30, note("tick"));
        clock.after(45, note("once"));
      },
      steps: [100],
      fired: ["tick@30", "once@45", "tick@60", "tick@90"],
    },
    {
      name: "a periodic timer keeps its phase however the advances are cut",
      arrange: (clock: DrivenClock, note: (n: string) => () => void) => {
        clock.every(30, note("tick"));
      },
      steps: [7, 29, 1, 50, 3],
      fired: ["tick@30", "tick@60", "tick@90"],
    },
    {
      name: "a periodic timer started later counts its period from its own start",
      arrange: (clock: DrivenClock, note: (n: string) => () => void) => {
        clock.advance(10);
        clock.every(30, note("tick"));
      },
      steps: [60],
      fired: ["tick@40", "tick@70"],
    },
    {
      name: "an advance by 0 fires what is due now; a negative one is no advance",
      arrange: (clock: DrivenClock, note: (n: string) => () => void) => {
        clock.after(0, note("now"));
        clock.after(1, note("soon"));
      },
      steps: [-5, 0],
      fired: ["now@0"],
    },
  ])("$name", ({ arrange, steps, fired }) => {
    const clock = createManualClock(START);
    const log = recorder(clock);
    arrange(clock, log.note);
    for (const ms of steps) clock.advance(ms);
    expect(log.fired).toEqual(fired);
  });

  test("stands still until advanced, and reads the advanced time after", () => {
    const clock = createManualClock(START);
    expect(clock.now()).toBe(START);
    clock.advance(1500);
    expect(clock.now()).toBe(START + 1500);
  });

  test("a stopped timer never fires, and stopping twice is harmless", () => {
    const clock = createManualClock(START);
    const log = recorder(clock);
    const stopTick = clock.every(10, log.note("tick"));
    const stopOnce = clock.after(15, log.note("once"));
    clock.advance(10);
    stopTick();
    stopTick();
    stopOnce();
    clock.advance(100);
    expect(log.fired).toEqual(["tick@10"]);
  });

  test("a timer stopped by an earlier one due in the same advance does not fire", () => {
    const clock = createManualClock(START);
    const log = recorder(clock);
    let stopLater = () => {};
    clock.after(10, () => stopLater());
    stopLater = clock.after(20, log.note("later"));
    clock.advance(30);
    expect(log.fired).toEqual([]);
  });

  test("a timer made while another fires is due from that one's time, and fires within the same advance", () => {
    const clock = createManualClock(START);
    const log = recorder(clock);
    clock.after(10, () => clock.after(5, log.note("made")));
    clock.advance(20);
    expect(log.fired).toEqual(["made@15"]);
  });

  test("a periodic timer stopped from its own run fires no more", () => {
    const clock = createManualClock(START);
    const log = recorder(clock);
    let runs = 0;
    const stop = clock.every(10, () => {
      log.note("tick")();
      if (++runs === 2) stop();
    });
    clock.advance(100);
    expect(log.fired).toEqual(["tick@10", "tick@20"]);
  });

  test("setting the clock moves the reading only: nothing fires, and timers keep their waits", () => {
    const clock = createManualClock(START);
    const log = recorder(clock);
    clock.every(30, log.note("tick"));
    clock.after(20, log.note("once"));
    const twoDays = 2 * 24 * 60 * 60 * 1000;
    clock.set(START + twoDays);
    expect(clock.now()).toBe(START + twoDays);
    expect(log.fired).toEqual([]);
    clock.advance(30);
    expect(log.fired).toEqual([`once@${twoDays + 20}`, `tick@${twoDays + 30}`]);
    clock.set(START);
    clock.advance(30);
    expect(log.fired[log.fired.length - 1]).toBe("tick@30");
  });
});

describe("automation clock", () => {
  afterEach(() => vi.useRealTimers());
  /** Fake timers whose performance.now() runs with them: the elapsed time setting the clock leaves alone. */
  const fakeTimers = () =>
    vi.useFakeTimers({
      now: START,
      toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date", "performance"],
    });

  test("follows the real clock's time and timers while nobody drives it", () => {
    fakeTimers();
    const clock = createAutomationClock();
    const log = recorder(clock);
    clock.every(30000, log.note("refresh"));
    vi.advanceTimersByTime(90000);
    expect(log.fired).toEqual(["refresh@30000", "refresh@60000", "refresh@90000"]);
    expect(clock.now()).toBe(START + 90000);
  });

  test("an advance fires what falls due at once, and the real timers go on from the new time in the same phase", () => {
    fakeTimers();
    const clock = createAutomationClock();
    const log = recorder(clock);
    clock.every(30000, log.note("refresh"));
    vi.advanceTimersByTime(10000);
    clock.advance(25000);
    expect(log.fired).toEqual(["refresh@30000"]);
    expect(clock.now()).toBe(START + 35000);
    // 25 s more of real time brings the clock to 60 s.
    vi.advanceTimersByTime(24999);
    expect(log.fired).toEqual(["refresh@30000"]);
    vi.advanceTimersByTime(1);
    expect(log.fired).toEqual(["refresh@30000", "refresh@60000"]);
  });

  test("after the process was stopped, a timer fires once, reading the time it woke, and keeps its phase", () => {
    fakeTimers();
    // Its elapsed time follows the computer's clock here, so that a set of
    // that clock stands for a stopped process: both move 95 s while no timer runs.
    const clock = createAutomationClock(realClock, () => Date.now());
    const log = recorder(clock);
    clock.every(30000, log.note("refresh"));
    vi.setSystemTime(START + 95000);
    vi.advanceTimersByTime(30000);
    expect(log.fired).toEqual(["refresh@125000"]);
    vi.advanceTimersByTime(24999);
    expect(log.fired).toEqual(["refresh@125000"]);
    vi.advanceTimersByTime(1);
    expect(log.fired).toEqual(["refresh@125000", "refresh@150000"]);
  });

  test.each([
    { name: "back an hour", by: -3600000 },
    { name: "forward a day", by: 86400000 },
  ])("the computer's clock set $name moves what now reads, and the timers keep their rhythm", ({ by }) => {
    fakeTimers();
    const clock = createAutomationClock();
    const log = recorder(clock);
    clock.every(30000, log.note("refresh"));
    vi.advanceTimersByTime(10000);
    vi.setSystemTime(Date.now() + by);
    expect(clock.now()).toBe(START + 10000 + by);
    vi.advanceTimersByTime(20000);
    expect(log.fired).toEqual([`refresh@${30000 + by}`]);
    vi.advanceTimersByTime(30000);
    expect(log.fired).toEqual([`refresh@${30000 + by}`, `refresh@${60000 + by}`]);
  });

  test("a stopped timer leaves no real timer behind", () => {
    fakeTimers();
    const clock = createAutomationClock();
    const stop = clock.every(1000, () => {});
    expect(vi.getTimerCount()).toBe(1);
    stop();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("real clock", () => {
  afterEach(() => vi.useRealTimers());

  test("reads and runs on the page's timers, so fake timers drive it", () => {
    vi.useFakeTimers({ now: START });
    const fired: number[] = [];
    const stop = realClock.every(30000, () => fired.push(realClock.now() - START));
    realClock.after(45000, () => fired.push(-1));
    vi.advanceTimersByTime(60000);
    stop();
    vi.advanceTimersByTime(60000);
    expect(fired).toEqual([30000, -1, 60000]);
  });
});

describe("pageClock", () => {
  test.each([
    { webdriver: undefined, driven: false },
    { webdriver: false, driven: false },
    { webdriver: true, driven: true },
  ])("webdriver $webdriver: an automation clock on the page is $driven", ({ webdriver, driven }) => {
    const host = { navigator: { webdriver } };
    const clock = pageClock(host);
    expect(clock === realClock).toBe(!driven);
    expect((host as Record<string, unknown>)[AUTOMATION_CLOCK_KEY]).toBe(driven ? clock : undefined);
  });
});
