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
  it("sends a deletion only after the saves before it were answered", async () => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke);
    store.save(m, "a1");
    store.forget(m);
    await flush();
    expect(native.calls.map((c) => c.command)).toEqual(["save_kept_answer"]);
    native.calls[0].answer(null);
    await flush();
    expect(native.calls.map((c) => c.command)).toEqual(["save_kept_answer", "delete_kept_list"]);
  });

  it("skips only the answer last sent for the place, until a sign-out or a failure", async () => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke);
    const answerAll = async () => {
      await flush();
      native.calls.forEach((c) => c.answer(null));
      await flush();
    };
    for (const [place, answer] of [
      [m, "a1"],
      [m, "a1"],
      // A new answer goes out, whatever its list: the native side compares it with the file.
      [m, "a3"],
      [other, "a3"],
      [mSecond, "a3"],
      [m, "a3"],
    ] as const) {
      store.save(place, answer);
      await answerAll();
    }
    store.forget(m);
    await answerAll();
    store.save(m, "a3");
    await answerAll();
    expect(native.calls.map((c) => `${c.command} ${c.args.apiUrl} "${c.args.account}" ${c.args.answer}`)).toEqual([
      'save_kept_answer https://m "" a1',
      'save_kept_answer https://m "" a3',
      'save_kept_answer https://other "" a3',
      'save_kept_answer https://m "2" a3',
      'delete_kept_list https://m "" undefined',
      'save_kept_answer https://m "" a3',
    ]);
  });

  it("sends the same answer again after its save failed", async () => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke);
    store.save(m, "a1");
    await flush();
    native.calls[0].fail("disk full");
    await flush();
    store.save(m, "a1");
    await flush();
    expect(native.calls).toHaveLength(2);
  });

  it("keeps a failed save from undoing the skip of a newer one", async () => {
    const native = fakeNative();
    const store = createKeptListStore(native.invoke);
    store.save(m, "a1");
    store.save(m, "a2");
    await flush();
    native.calls[0].fail("disk full");
    await flush();
    native.calls[1].answer(null);
    await flush();
    store.save(m, "a2");
    await flush();
    expect(native.calls).toHaveLength(2);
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
