import { describe, expect, it } from "vitest";
import { fitInWindow } from "./popup";

describe("fitInWindow", () => {
  const viewport = { width: 400, height: 600 };
  const size = { width: 160, height: 120 };
  it.each([
    { name: "fits below", anchor: { x: 20, below: 100, above: 90 }, at: { left: 20, top: 100 } },
    { name: "flips above near the bottom", anchor: { x: 20, below: 550, above: 530 }, at: { left: 20, top: 410 } },
    { name: "moves in from the right edge", anchor: { x: 300, below: 100, above: 100 }, at: { left: 232, top: 100 } },
    { name: "moves in from the left edge", anchor: { x: -30, below: 100, above: 100 }, at: { left: 8, top: 100 } },
    // No room above either: as low as it fits.
    { name: "fits neither way", anchor: { x: 20, below: 560, above: 60 }, at: { left: 20, top: 472 } },
  ])("$name", ({ anchor, at }) => {
    expect(fitInWindow(anchor, size, viewport)).toEqual(at);
  });

  it("a window smaller than the pop-up keeps its top left corner in view", () => {
    const tiny = { width: 100, height: 100 };
    expect(fitInWindow({ x: 50, below: 50, above: 40 }, size, tiny)).toEqual({ left: 8, top: 8 });
  });
});
