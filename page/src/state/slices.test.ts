import { describe, expect, it } from "vitest";
import type { Steps } from "../model/steps";
import { runInSlices } from "./slices";

/** Steps that each keep the thread busy for `ms`, noting when each ran. */
function* busySteps(count: number, ms: number, log: string[]): Steps<string> {
  for (let i = 0; i < count; i++) {
    yield;
    const until = performance.now() + ms;
    while (performance.now() < until);
    log.push(`step ${i}`);
  }
  return "done";
}

describe("runInSlices", () => {
  it("lets a timer queued during a long piece of work run between its slices", async () => {
    const log: string[] = [];
    const work = runInSlices(busySteps(12, 2, log));
    setTimeout(() => log.push("timer"), 0);
    await expect(work).resolves.toBe("done");
    const timerAt = log.indexOf("timer");
    expect(timerAt).toBeGreaterThan(0);
    expect(timerAt).toBeLessThan(log.length - 1);
  });

  it("ends work that fits in one slice before anything else runs", async () => {
    const log: string[] = [];
    const work = runInSlices(busySteps(2, 0, log));
    setTimeout(() => log.push("timer"), 0);
    await work;
    expect(log).toEqual(["step 0", "step 1"]);
  });
});
