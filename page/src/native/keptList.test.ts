import { describe, expect, it } from "vitest";
import { peer } from "../testing/peers";
import type { Call } from "./commands";
import { createKeptListStore } from "./keptList";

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

const flush = () => new Promise((resolve) => setTimeout(resolve, 0));
const web = peer("p1", { name: "web-1", connected: true });
/** The first account at https://m, a further account at the same URL, and an account elsewhere. */
const m = { apiUrl: "https://m", account: "" };
const mSecond = { apiUrl: "https://m", account: "2" };
const other = { apiUrl: "https://other", account: "" };

describe("createKeptListStore", () => {
  it("sends the deletions only after the save under way was answered, and drops a save still waiting", async () => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke);
    const first = store.save(m, "[1]", 1000);
    await flush();
    const dropped = store.save(m, "[2]", 2000);
    store.forget(m);
    await flush();
    expect(native.calls.map((c) => c.command)).toEqual(["save_kept_list"]);
    native.calls[0].answer(null);
    await flush();
    native.calls[1].answer(null);
    await flush();
    expect(native.calls.map((c) => c.command)).toEqual(["save_kept_list", "delete_kept_list", "delete_history"]);
    expect([await first, await dropped]).toEqual([true, false]);
  });

  const sent = (native: ReturnType<typeof fakeNative>) =>
    native.calls.map((c) => `${c.command} ${c.args.apiUrl} "${c.args.account}" ${c.args.peers} at ${c.args.at}`);

  it("sends every save, and of saves waiting for one place only the newest", async () => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke);
    store.save(m, "[1]", 1000);
    await flush();
    // Behind the one under way: the first of these two for m is never sent.
    store.save(m, "[2]", 2000);
    store.save(other, "[2]", 2000);
    store.save(m, "[3]", 3000);
    native.calls[0].answer(null);
    await flush();
    native.calls[1].answer(null);
    await flush();
    native.calls[2].answer(null);
    await flush();
    store.save(m, "[3]", 4000);
    store.save(mSecond, "[3]", 4000);
    await flush();
    native.calls[3].answer(null);
    await flush();
    expect(sent(native)).toEqual([
      'save_kept_list https://m "" [1] at 1000',
      'save_kept_list https://m "" [3] at 3000',
      'save_kept_list https://other "" [2] at 2000',
      'renew_kept_list https://m "" undefined at 4000',
      'save_kept_list https://m "2" [3] at 4000',
    ]);
  });

  it.each([
    { name: "is sent again by a retry, with its own time", newer: null, expected: ["[1] 1000", "[1] 1000"] },
    { name: "gives way to a newer save", newer: "[2]", expected: ["[1] 1000", "[2] 2000"] },
  ])("a save that failed $name", async ({ newer, expected }) => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke);
    store.save(m, "[1]", 1000);
    await flush();
    native.calls[0].fail("disk full");
    await flush();
    if (newer) store.save(m, newer, 2000);
    store.retry(m);
    store.retry(other);
    await flush();
    native.calls[1]?.answer(null);
    await flush();
    // Once saved, nothing is left to retry.
    store.retry(m);
    await flush();
    expect(native.calls.map((c) => `${c.args.peers} ${c.args.at}`)).toEqual(expected);
  });

  // Each step saves a text and answers its calls: "ok", or "fail" for the first.
  it.each([
    {
      name: "the same text as the one kept renews it",
      steps: [
        ["[1]", "ok"],
        ["[1]", "ok"],
        ["[1]", "ok"],
      ],
      sent: ["save_kept_list [1]", "renew_kept_list", "renew_kept_list"],
    },
    {
      name: "a renewal refused sends the text after all",
      steps: [
        ["[1]", "ok"],
        ["[1]", "fail"],
      ],
      sent: ["save_kept_list [1]", "renew_kept_list", "save_kept_list [1]"],
    },
    {
      name: "another text is sent whole",
      steps: [
        ["[1]", "ok"],
        ["[2]", "ok"],
        ["[1]", "ok"],
      ],
      sent: ["save_kept_list [1]", "save_kept_list [2]", "save_kept_list [1]"],
    },
    {
      name: "after a failed save the text is sent whole",
      steps: [
        ["[1]", "ok"],
        ["[2]", "fail"],
        ["[1]", "ok"],
      ],
      sent: ["save_kept_list [1]", "save_kept_list [2]", "save_kept_list [1]"],
    },
  ])("$name", async ({ steps, sent }) => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke, (send) => send());
    let answered = 0;
    for (const [i, [text, outcome]] of steps.entries()) {
      store.save(m, text, 1000 * (i + 1));
      await flush();
      if (outcome === "fail") native.calls[answered++].fail("disk full");
      await flush();
      while (answered < native.calls.length) {
        native.calls[answered++].answer(null);
        await flush();
      }
    }
    expect(native.calls.map((c) => `${c.command}${c.args.peers ? ` ${c.args.peers}` : ""}`)).toEqual(sent);
    expect(native.calls[native.calls.length - 1].args.at).toBe(String(1000 * steps.length));
  });

  it("sends the text whole after a sign-out", async () => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke, (send) => send());
    store.save(m, "[1]", 1000);
    await flush();
    native.calls[0].answer(null);
    await flush();
    store.forget(m);
    store.save(m, "[1]", 2000);
    for (let i = 1; i < 4; i++) {
      await flush();
      native.calls[i]?.answer(null);
    }
    expect(native.calls.map((c) => c.command)).toEqual([
      "save_kept_list",
      "delete_kept_list",
      "delete_history",
      "save_kept_list",
    ]);
  });

  it("retries nothing after a sign-out", async () => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke);
    store.save(m, "[1]", 1000);
    await flush();
    native.calls[0].fail("disk full");
    await flush();
    store.forget(m);
    store.retry(m);
    await flush();
    native.calls[1].answer(null);
    await flush();
    expect(native.calls.map((c) => c.command)).toEqual(["save_kept_list", "delete_kept_list", "delete_history"]);
  });

  it.each([
    { name: "nothing kept", answer: null, peers: null },
    { name: "a list", answer: { peers: [web], savedAt: 1700000000000 }, peers: [web] },
    { name: "peers not a list", answer: { peers: {}, savedAt: 1 }, peers: null },
    { name: "a peer without a name", answer: { peers: [{ ...web, name: "" }], savedAt: 1 }, peers: null },
    {
      name: "a group without an id",
      answer: { peers: [{ ...web, groups: [{ name: "g" }] }], savedAt: 1 },
      peers: null,
    },
    { name: "no time", answer: { peers: [web] }, peers: null },
  ])("load with $name", async ({ answer, peers }) => {
    const native = fakeNative();
    const loading = createKeptListStore(native.invoke).load(m);
    await flush();
    native.calls[0].answer(answer);
    const kept = await loading;
    expect(kept?.peers ?? null).toEqual(peers);
    if (kept) expect(kept.savedAt.getTime()).toBe(1700000000000);
  });

  it("loads nothing when the native side fails", async () => {
    const native = fakeNative();
    const loading = createKeptListStore(native.invoke).load(m);
    await flush();
    native.calls[0].fail("Could not find the cache directory");
    await expect(loading).resolves.toBeNull();
  });
});
