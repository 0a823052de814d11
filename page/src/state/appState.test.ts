import { act, renderHook } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { useRecordState } from "./appState";

describe("useRecordState", () => {
  it("applies changes in the order made, each against the record the one before left", () => {
    const { result } = renderHook(() => useRecordState({ count: 0, text: "a" }));
    const [, update] = result.current;
    act(() => {
      update({ count: 1 });
      update((last) => ({ count: last.count + 1, text: `${last.text}b` }));
      update({ text: "c" });
    });
    expect(result.current[0]).toEqual({ count: 2, text: "c" });
    expect(result.current[1]).toBe(update);
  });

  it("keeps the very record when a change sets only the values it has", () => {
    const list = ["x"];
    const { result } = renderHook(() => useRecordState({ list, flag: false }));
    const before = result.current[0];
    act(() => result.current[1]({ list, flag: false }));
    expect(result.current[0]).toBe(before);
    act(() => result.current[1]({ list: ["x"] }));
    expect(result.current[0]).not.toBe(before);
  });
});
