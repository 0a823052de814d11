import { act, cleanup, render } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { type TerminalFound, useTerminalFound } from "./terminal";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));

function Probe({ wanted, find, seen }: { wanted: boolean; find: () => Promise<boolean>; seen: TerminalFound[] }) {
  seen.push(useTerminalFound(wanted, find));
  return null;
}

/** Lets the answer arrive and the probe draw it. */
const settle = () => act(() => Promise.resolve());

describe("useTerminalFound", () => {
  afterEach(cleanup);

  it.each([
    { name: "a terminal", answer: () => Promise.resolve(true), found: true },
    { name: "none", answer: () => Promise.resolve(false), found: false },
    { name: "a failed question stays unknown", answer: () => Promise.reject("bridge gone"), found: null },
  ])("$name", async ({ answer, found }) => {
    const find = vi.fn(answer);
    const seen: TerminalFound[] = [];
    const { rerender } = render(<Probe wanted={false} find={find} seen={seen} />);
    await settle();
    expect(find).not.toHaveBeenCalled();

    // Wanted, then not (a sign-out), then again: asked the first time only.
    for (const wanted of [true, false, true]) {
      rerender(<Probe wanted={wanted} find={find} seen={seen} />);
      await settle();
    }
    expect(find).toHaveBeenCalledOnce();
    expect(seen[seen.length - 1]).toBe(found);
  });
});
