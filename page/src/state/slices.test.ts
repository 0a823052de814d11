import { describe, expect, it } from "vitest";
import { jsonArraySteps, runAtOnce, type Steps } from "../model/steps";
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

describe("jsonArraySteps", () => {
  it.each([0, 1, 255, 256, 257, 1000])("encodes %i items as JSON.stringify does", (count) => {
    const items = Array.from({ length: count }, (_, i) => ({
      id: `p${i}`,
      name: `név "${i}"\n`,
      groups: [{ id: "g" }],
    }));
    expect(runAtOnce(jsonArraySteps(items))).toBe(JSON.stringify(items));
  });

  it("writes null for what JSON cannot hold, as JSON.stringify does in an array", () => {
    const items = [undefined, () => 1, { a: undefined, b: 1 }];
    expect(runAtOnce(jsonArraySteps(items))).toBe(JSON.stringify(items));
  });
});
