import { render } from "@testing-library/preact";
import { describe, expect, it } from "vitest";
import { CopyIcon } from "./CopyIcon";

describe("CopyIcon", () => {
  it("is a 14px icon in the text colour, hidden from assistive technology", () => {
    const { container } = render(<CopyIcon ok={false} />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("width")).toBe("14");
    expect(svg.getAttribute("height")).toBe("14");
    expect(svg.getAttribute("viewBox")).toBe("0 0 24 24");
    expect(svg.getAttribute("fill")).toBe("none");
    expect(svg.getAttribute("stroke")).toBe("currentColor");
    expect(svg.getAttribute("aria-hidden")).toBe("true");
  });

  it("draws the check mark when ok", () => {
    const { container } = render(<CopyIcon ok={true} />);
    const paths = container.querySelectorAll("path");
    expect(paths).toHaveLength(1);
    expect(paths[0].getAttribute("d")).toBe("M5 13l4 4L19 7");
    expect(paths[0].getAttribute("stroke-width")).toBe("2.2");
    expect(paths[0].getAttribute("stroke-linecap")).toBe("round");
    expect(paths[0].getAttribute("stroke-linejoin")).toBe("round");
    expect(container.querySelector("rect")).toBeNull();
  });

  it("draws the copy symbol otherwise", () => {
    const { container } = render(<CopyIcon ok={false} />);
    const rect = container.querySelector("rect")!;
    expect(["x", "y", "width", "height", "rx", "stroke-width"].map((name) => rect.getAttribute(name))).toEqual([
      "9",
      "9",
      "11",
      "11",
      "2",
      "1.8",
    ]);
    const path = container.querySelector("path")!;
    expect(path.getAttribute("d")).toBe("M5 15H4a2 2 0 0 1-2-2V4a2 2 0 0 1 2-2h9a2 2 0 0 1 2 2v1");
    expect(path.getAttribute("stroke-width")).toBe("1.8");
    expect(path.getAttribute("stroke-linecap")).toBe("round");
    expect(path.getAttribute("stroke-linejoin")).toBe("round");
  });
});
