import { describe, expect, it } from "vitest";
import type { Account } from "../model/accounts";
import type { Call } from "./commands";
import { createHistoryStore } from "./history";

interface Pending {
  command: string;
  args: Record<string, unknown>;
  answer(value: unknown): void;
  fail(text: string): void;
}

/** The native side: each call waits until the test answers it. */
function fakeNative() {
  const calls: Pending[] = [];
  const invoke = ((command: string, args: Record<string, unknown>) =>
    new Promise((resolve, reject) => calls.push({ command, args, answer: resolve, fail: reject }))) as Call;
  return { calls, invoke };
}

/** Idle callbacks that run when the test says the page is idle. */
function fakeIdle() {
  const waiting: (() => void)[] = [];
  return { idle: (run: () => void) => void waiting.push(run), pass: () => waiting.splice(0).forEach((run) => run()) };
}

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const first: Account = { id: "1", apiUrl: "https://m", token: "t", keyed: false };
const second: Account = { id: "2", apiUrl: "https://m", token: "u", keyed: true };
const sent = (native: ReturnType<typeof fakeNative>) =>
  native.calls.map((c) =>
    [c.command, c.args.apiUrl, c.args.account, c.args.at, c.args.peers].filter(Boolean).join(" "),
  );

describe("createHistoryStore", () => {
  it("sends each account's records in turn once the page is idle, the time as text, and of those waiting the newest", async () => {
    const native = fakeNative();
    const idle = fakeIdle();
    const store = createHistoryStore(native.invoke, idle.idle);
    const replaced = store.record(first, 1000, "[1]");
    void store.record(first, 31000, "[2]");
    void store.record(second, 1000, "[3]");
    await flush();
    expect(sent(native)).toEqual([]);
    // Both records of the first account waited: only the newest goes.
    expect(await replaced).toBeNull();
    idle.pass();
    await flush();
    expect(sent(native)).toEqual(["record_history https://m 31000 [2]", "record_history https://m 2 1000 [3]"]);
    // One that comes while its account's call is under way waits for its answer.
    void store.record(first, 61000, "[4]");
    idle.pass();
    await flush();
    expect(sent(native)).toHaveLength(2);
    native.calls[0].answer({ events: [], more: 0 });
    await flush();
    idle.pass();
    await flush();
    expect(sent(native).slice(2)).toEqual(["record_history https://m 61000 [4]"]);
  });

  it("records the next answer as usual after a failed call, which resolves with null", async () => {
    const native = fakeNative();
    const store = createHistoryStore(native.invoke, (run) => run());
    const failed = store.record(first, 1000, "[1]");
    await flush();
    native.calls[0].fail("disk full");
    expect(await failed).toBeNull();
    const next = store.record(first, 31000, "[2]");
    await flush();
    native.calls[1].answer({ events: [], more: 0 });
    expect(await next).toEqual({ events: [], more: 0 });
  });

  const event = { kind: "joined", id: "p1", name: "ci-12", at: 1000 };
  it.each<[string, unknown, unknown]>([
    ["events and the count of more", { events: [event], more: 3 }, { events: [event], more: 3 }],
    [
      "events that do not read are left out",
      {
        events: [event, { ...event, kind: "renamed" }, { ...event, id: "" }, { ...event, at: "1000" }, null],
        more: 0,
      },
      { events: [event], more: 0 },
    ],
    ["an odd count of more is none", { events: [], more: -1 }, { events: [], more: 0 }],
    ["an answer that is no object", "[]", { events: [], more: 0 }],
  ])("reads the answer: %s", async (_, answer, expected) => {
    const native = fakeNative();
    const recorded = createHistoryStore(native.invoke, (run) => run()).record(first, 1000, "[]");
    await flush();
    native.calls[0].answer(answer);
    expect(await recorded).toEqual(expected);
  });

  it("deletes after the record under way, and sends no record asked for before the deletion", async () => {
    const native = fakeNative();
    const idle = fakeIdle();
    const store = createHistoryStore(native.invoke, idle.idle);
    void store.record(first, 1000, "[1]");
    await flush();
    idle.pass();
    await flush();
    const dropped = store.record(first, 31000, "[2]");
    store.forget(first);
    native.calls[0].answer({ events: [], more: 0 });
    await flush();
    idle.pass();
    expect(await dropped).toBeNull();
    await flush();
    expect(sent(native)).toEqual(["record_history https://m 1000 [1]", "delete_history https://m"]);
    // A sign-in again at the same place records anew.
    void store.record(first, 61000, "[3]");
    native.calls[1].answer(null);
    await flush();
    idle.pass();
    await flush();
    expect(sent(native)[2]).toBe("record_history https://m 61000 [3]");
  });
});
