import { describe, expect, it } from "vitest";
import { createInTurn } from "./inTurn";

/** An operation that ends when the test says so, noting when it starts and ends. */
function step(name: string, log: string[]) {
  let end!: (fail: boolean) => void;
  const done = new Promise<string>((resolve, reject) => {
    end = (fail) => (fail ? reject(new Error(`${name} failed`)) : resolve(name));
  });
  return {
    run: () => {
      log.push(`${name} starts`);
      return done.finally(() => log.push(`${name} ends`));
    },
    end,
  };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("createInTurn", () => {
  it("starts each operation once the one before ended, failed or not, and hands back each one's outcome", async () => {
    const log: string[] = [];
    const inTurn = createInTurn();
    const [a, b, c] = ["a", "b", "c"].map((name) => step(name, log));
    const results = [a, b, c].map((s) => inTurn(s.run).catch((e: Error) => e.message));
    await settle();
    expect(log).toEqual(["a starts"]);
    // Ending out of order changes nothing: c waits for b.
    c.end(false);
    a.end(true);
    await settle();
    expect(log).toEqual(["a starts", "a ends", "b starts"]);
    b.end(false);
    expect(await Promise.all(results)).toEqual(["a failed", "b", "c"]);
    expect(log).toEqual(["a starts", "a ends", "b starts", "b ends", "c starts", "c ends"]);
  });

  it("goes on after an operation that throws before it returns a promise", async () => {
    const inTurn = createInTurn();
    const thrown = inTurn(() => {
      throw new Error("at once");
    });
    await expect(thrown).rejects.toThrow("at once");
    await expect(inTurn(async () => "next")).resolves.toBe("next");
  });

  it("keeps each queue to itself", async () => {
    const log: string[] = [];
    const first = createInTurn();
    const second = createInTurn();
    const held = step("held", log);
    void first(held.run);
    await expect(second(async () => "free")).resolves.toBe("free");
    held.end(false);
  });
});
