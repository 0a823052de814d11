import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createLatestSender } from "./latestSender";

type Step = { show: number } | { wait: number };

interface Case {
  name: string;
  steps: Step[];
  /** How long the native side takes to answer each value, in ms; 10 unless given. */
  takes?: Record<number, number>;
  /** Values whose call fails (a negative one throws instead of rejecting). */
  fails?: number[];
  /** Each value sent, with the time it was sent at. */
  sent: [value: number, at: number][];
}

describe("createLatestSender", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  // The native side shows 0 at first; values alike when equal.
  it.each<Case>([
    { name: "sends a value at once", steps: [{ show: 1 }], sent: [[1, 0]] },
    { name: "sends nothing for what is shown at first", steps: [{ show: 0 }], sent: [] },
    {
      name: "sends the next one once the one before was answered",
      steps: [{ show: 1 }, { show: 2 }],
      takes: { 1: 25 },
      sent: [
        [1, 0],
        [2, 25],
      ],
    },
    {
      name: "of the values that wait, sends only the newest",
      steps: [{ show: 1 }, { wait: 3 }, { show: 2 }, { show: 3 }, { wait: 3 }, { show: 4 }],
      sent: [
        [1, 0],
        [4, 10],
      ],
    },
    {
      name: "sends no value alike to the last one sent",
      steps: [{ show: 1 }, { wait: 20 }, { show: 1 }, { show: 2 }, { wait: 20 }, { show: 2 }],
      sent: [
        [1, 0],
        [2, 20],
      ],
    },
    {
      name: "sends nothing when the newest waiting one is the value in flight",
      steps: [{ show: 1 }, { show: 2 }, { show: 1 }],
      sent: [[1, 0]],
    },
    {
      name: "goes on after a failed call, and sends the failed value again",
      steps: [{ show: 1 }, { show: 2 }, { wait: 20 }, { show: 2 }, { show: 3 }],
      fails: [1, 2],
      sent: [
        [1, 0],
        [2, 10],
        [2, 20],
        [3, 30],
      ],
    },
    {
      name: "goes on after a call that throws",
      steps: [{ show: -1 }, { show: 2 }],
      fails: [-1],
      sent: [
        [-1, 0],
        [2, 0],
      ],
    },
  ])("$name", async ({ steps, takes = {}, fails = [], sent }) => {
    const calls: [number, number][] = [];
    const send = (value: number) => {
      calls.push([value, Date.now()]);
      if (value < 0) throw new Error("no tray");
      return new Promise<void>((resolve, reject) =>
        setTimeout(() => (fails.includes(value) ? reject(new Error("no tray")) : resolve()), takes[value] ?? 10),
      );
    };
    vi.setSystemTime(0);
    const show = createLatestSender(send, { initial: 0, same: (a, b) => a === b });
    for (const step of steps) {
      if ("show" in step) show(step.show);
      else await vi.advanceTimersByTimeAsync(step.wait);
    }
    await vi.runAllTimersAsync();
    expect(calls).toEqual(sent);
  });
});
