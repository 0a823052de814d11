// The list past its all-rows limit: only a window of rows is drawn, while
// the keys, the focus and the copy feedback work on the whole list.
import { act, cleanup, fireEvent, render, within } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Section } from "../model/types";
import { invoke } from "../native/bridge";
import { copyingWithFakeTimers, elapse, press } from "../testing/interaction";
import { listProps } from "../testing/list";
import { group, peer, section } from "../testing/peers";
import { COPY_FEEDBACK_MS } from "./PeerRow";
import { SectionList } from "./SectionList";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke);

afterEach(cleanup);

const ROWS = 60;
function groupOf(id: string, count: number): Section {
  const g = group(id, id.toUpperCase());
  const peers = Array.from({ length: count }, (_, i) =>
    peer(`${id}-${i}`, { name: `${id}-${i}`, ip: `100.64.0.${i}`, groups: [g] }),
  );
  return section(id, g.name, peers);
}
const sections = [groupOf("a", ROWS), groupOf("b", ROWS), groupOf("c", ROWS)];

/** A window of 400px over the list; `scroll` moves it and tells the list, as the webview would. */
function renderWindowed(overrides = {}) {
  const result = render(<SectionList {...listProps({ sections, allRowsLimit: 20, ...overrides })} />);
  const area = result.container;
  const list = area.firstElementChild as HTMLElement;
  let scrollTop = 0;
  Object.defineProperty(area, "clientHeight", { configurable: true, value: 400 });
  Object.defineProperty(area, "scrollTop", { configurable: true, get: () => scrollTop });
  list.getBoundingClientRect = () => ({ top: -scrollTop }) as DOMRect;
  const scroll = (to: number) => {
    scrollTop = to;
    act(() => {
      area.dispatchEvent(new Event("scroll"));
    });
  };
  scroll(0);
  return { ...result, list, scroll };
}

const drawnRows = (list: HTMLElement) => [...list.querySelectorAll<HTMLElement>(".peer-row")];
const focusedName = () => {
  const active = document.activeElement as HTMLElement;
  return active.matches("button[aria-expanded]")
    ? `header ${active.textContent}`
    : active.querySelector(".peer-text > div")!.textContent;
};

describe("SectionList past its all-rows limit", () => {
  it("draws only rows near the visible part, and the spacers keep the full height", () => {
    const { list, scroll } = renderWindowed();
    const few = drawnRows(list).length;
    expect(few).toBeGreaterThan(0);
    expect(few).toBeLessThan(ROWS);
    const height = () =>
      [...list.querySelectorAll<HTMLElement>(":scope > div[aria-hidden], [role=list] > div[aria-hidden]")].reduce(
        (sum, spacer) => sum + parseFloat(spacer.style.height),
        0,
      ) +
      drawnRows(list).length * 46;
    const before = height();
    scroll(4000);
    expect(drawnRows(list)[0].dataset.peerId).not.toBe("a-0");
    expect(height()).toBe(before);
  });

  it("rows tell their place in their section to assistive technology", () => {
    const { list } = renderWindowed();
    const first = drawnRows(list)[0];
    expect([first.getAttribute("aria-posinset"), first.getAttribute("aria-setsize")]).toEqual(["1", `${ROWS}`]);
    const block = list.querySelector<HTMLElement>("[data-section-id=a]")!;
    expect([block.getAttribute("role"), block.getAttribute("aria-label")]).toEqual(["group", "A"]);
  });

  it("Down walks every header and row, drawing each as it is reached", () => {
    const { list } = renderWindowed();
    act(() => list.querySelector<HTMLElement>("button[aria-expanded]")!.focus());
    const walked = [focusedName()];
    for (let i = 0; i < 3 * (ROWS + 1) - 1; i++) {
      act(() => {
        press("ArrowDown");
      });
      walked.push(focusedName());
    }
    const expected = sections.flatMap((s) => [`header ▾${s.title}0/${ROWS}`, ...s.peers.map((p) => p.name)]);
    expect(walked).toEqual(expected);
  });

  it.each([
    { name: "End reaches the last row", keys: ["End"], focused: `c-${ROWS - 1}` },
    { name: "Home goes back to the first header", keys: ["End", "Home"], focused: `header ▾A0/${ROWS}` },
    { name: "Page Down moves by a page of rows", keys: ["ArrowDown", "PageDown"], focused: "a-9" },
    { name: "Page Up after End", keys: ["End", "PageUp"], focused: `c-${ROWS - 10}` },
  ])("$name", ({ keys, focused }) => {
    const { list } = renderWindowed();
    act(() => list.querySelector<HTMLElement>("button[aria-expanded]")!.focus());
    for (const key of keys) {
      act(() => {
        press(key);
      });
    }
    expect(focusedName()).toBe(focused);
  });

  it("a key to a row not drawn draws the rows the area scrolls to with it, not the row alone", () => {
    const { list } = renderWindowed();
    act(() => list.querySelector<HTMLElement>("button[aria-expanded]")!.focus());
    act(() => {
      press("End");
    });
    const drawn = drawnRows(list).map((row) => row.dataset.peerId);
    expect(focusedName()).toBe(`c-${ROWS - 1}`);
    // 400px of sight ending at the last row hold the rows just above it.
    expect(drawn).toEqual(expect.arrayContaining([`c-${ROWS - 5}`, `c-${ROWS - 2}`]));
    expect(drawn).not.toContain("a-0");
  });

  it("keeps the focused row drawn while the window moves away from it", () => {
    const { list, scroll } = renderWindowed();
    const row = drawnRows(list)[2];
    act(() => row.focus());
    scroll(6000);
    expect(row.isConnected).toBe(true);
    expect(document.activeElement).toBe(row);
    expect(drawnRows(list)).toContain(row);
  });
});

describe("SectionList refreshes past its all-rows limit", () => {
  it.each([
    { name: "moves to the top of its section", to: 0 },
    { name: "moves far down its section, out of the drawn part", to: ROWS - 1 },
  ])("the focused row keeps the focus when a refresh $name", ({ to }) => {
    const { list, rerender } = renderWindowed();
    const focusedRow = drawnRows(list)[3];
    act(() => focusedRow.focus());
    const key = focusedRow.dataset.rowKey;

    // New records, as a refresh delivers them, with the focused peer elsewhere in its section.
    const [a, ...rest] = sections;
    const peers = a.peers.map((p) => ({ ...p }));
    const [moved] = peers.splice(3, 1);
    peers.splice(to, 0, moved);
    rerender(<SectionList {...listProps({ sections: [{ ...a, peers }, ...rest], allRowsLimit: 20 })} />);

    const active = document.activeElement as HTMLElement;
    expect(active.dataset.rowKey).toBe(key);
    expect(active.getAttribute("aria-posinset")).toBe(`${to + 1}`);
  });
});

describe("SectionList copy feedback past its all-rows limit", () => {
  copyingWithFakeTimers(invokeMock);

  it("a row scrolled away and back still shows its check mark, which ends 1200 ms after the copy", async () => {
    const { list, scroll } = renderWindowed();
    const copyButton = () => within(drawnRows(list)[1]).getByRole("button", { name: /^Cop(y|ied) / });
    fireEvent.click(copyButton());
    await elapse(0);
    expect(copyButton().title).toBe("Copied!");

    scroll(6000);
    expect(drawnRows(list).some((row) => row.dataset.peerId === "a-1")).toBe(false);
    await elapse(600);
    scroll(0);
    expect(copyButton().title).toBe("Copied!");
    await elapse(COPY_FEEDBACK_MS - 600);
    expect(copyButton().title).toBe("Copy 100.64.0.1");
  });

  it("a row whose section is collapsed loses its feedback", async () => {
    const { list, rerender } = renderWindowed();
    const copyButton = () => within(drawnRows(list)[1]).getByRole("button", { name: /^Cop(y|ied) / });
    fireEvent.click(copyButton());
    await elapse(0);
    rerender(<SectionList {...listProps({ sections, allRowsLimit: 20, collapsed: ["a"] })} />);
    rerender(<SectionList {...listProps({ sections, allRowsLimit: 20 })} />);
    expect(copyButton().title).toBe("Copy 100.64.0.1");
  });
});
