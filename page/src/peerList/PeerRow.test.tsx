import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Peer } from "../model/types";
import { invoke } from "../native/bridge";
import { elapse, recordingConsoleErrors } from "../testing/interaction";
import { cssValue } from "../testing/list";
import { peer } from "../testing/peers";
import { listProps } from "../testing/list";
import { section } from "../testing/peers";
import { WatchedIdsContext } from "../state/watchContext";
import { COPY_FEEDBACK_MS, PeerRow } from "./PeerRow";
import { SectionList } from "./SectionList";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke);

function renderRow(subject: Peer, favorited = false, copied = false) {
  return render(<PeerRow peer={subject} favorited={favorited} copied={copied} />);
}

/** The row in a list of its own, where its buttons' clicks are taken. */
function renderRowInList(subject: Peer, onToggleFavorite: (id: string) => void = () => {}) {
  return render(<SectionList {...listProps({ sections: [section("g", "G", [subject])], onToggleFavorite })} />);
}

const copyButton = () => screen.getByRole("button", { name: /^Cop(y|ied) / });
// The check mark is the copied button's own icon (a mask in the list's style sheet).
const showsCheckMark = () => copyButton().classList.contains("copied");

afterEach(cleanup);

describe("PeerRow texts", () => {
  it.each([
    { name: "address and os", fields: { ip: "100.64.0.7", os: "Linux" }, detail: "100.64.0.7 · Linux" },
    { name: "no os", fields: { ip: "100.64.0.7", os: null }, detail: "100.64.0.7" },
    { name: "empty os", fields: { ip: "100.64.0.7", os: "" }, detail: "100.64.0.7" },
    { name: "no ip", fields: { ip: null, os: "Windows" }, detail: "no ip · Windows" },
    { name: "empty ip and no os", fields: { ip: "", os: null }, detail: "no ip" },
  ])("$name", ({ fields, detail }) => {
    renderRow(peer("p1", { name: "laptop", ...fields }));
    expect(screen.getByText("laptop")).toBeTruthy();
    expect(screen.getByText(detail).textContent).toBe(detail);
  });

  it("cuts long texts with an ellipsis instead of widening the row", () => {
    renderRow(peer("p1", { name: "a-very-long-name", ip: "100.64.0.7" }));
    const name = screen.getByText("a-very-long-name");
    expect([
      getComputedStyle(name).whiteSpace,
      getComputedStyle(name).overflow,
      getComputedStyle(name).textOverflow,
    ]).toEqual(["nowrap", "hidden", "ellipsis"]);
    expect(getComputedStyle(name.parentElement!).minWidth).toBe("0");
  });
});

describe("PeerRow names for assistive technology", () => {
  it.each([
    {
      name: "connected, with address and os",
      fields: { name: "web-1", connected: true, ip: "100.64.0.11", os: "Linux" },
      row: "web-1, connected, 100.64.0.11 · Linux",
      copy: "Copy 100.64.0.11 of web-1",
    },
    {
      name: "disconnected, without address or os",
      fields: { name: "kiosk", ip: null },
      row: "kiosk, disconnected, no ip",
      copy: "Copy IPv4 of kiosk",
    },
    {
      name: "an empty address and an os",
      fields: { name: "pad", ip: "", os: "iOS" },
      row: "pad, disconnected, no ip · iOS",
      copy: "Copy IPv4 of pad",
    },
  ])("$name", ({ fields, row, copy }) => {
    renderRow(peer("p1", fields), true);
    const item = screen.getByRole("listitem", { name: row });
    // Focusable for the list's arrow keys, still no Tab stop.
    expect(item.tabIndex).toBe(-1);
    expect(within(item).getByRole("button", { name: `Unfavorite ${fields.name}` }).title).toBe("Unfavorite");
    expect(within(item).getByRole("button", { name: copy }).title).toBe(copy.split(" of ")[0]);
  });
});

describe("PeerRow star and dot", () => {
  it.each([
    { favorited: false, text: "☆", label: "Favorite", color: "#8eabba" },
    { favorited: true, text: "★", label: "Unfavorite", color: "#f0c14b" },
  ])("favorited $favorited shows $text with the tooltip $label", ({ favorited, text, label, color }) => {
    renderRow(peer("p1", { name: "web-2" }), favorited);
    const star = screen.getByRole("button", { name: `${label} web-2` });
    expect(star.textContent).toBe(text);
    expect(star.title).toBe(label);
    expect(star.getAttribute("type")).toBe("button");
    expect(getComputedStyle(star).color).toBe(cssValue("color", color));
  });

  it("a click on the star, in a list, asks to toggle the peer", () => {
    const onToggleFavorite = vi.fn();
    renderRowInList(peer("p1", { name: "web-2" }), onToggleFavorite);
    fireEvent.click(screen.getByRole("button", { name: "Favorite web-2" }));
    expect(onToggleFavorite).toHaveBeenCalledWith("p1");
  });

  it.each([
    { connected: true, color: "#2bb673" },
    { connected: false, color: "#6b7f8a" },
  ])("connected $connected draws the dot in $color", ({ connected, color }) => {
    const { container } = renderRow(peer("p1", { connected }));
    const dot = container.firstElementChild!.children[1] as HTMLElement;
    expect(getComputedStyle(dot).background).toBe(cssValue("background", color));
    expect([getComputedStyle(dot).width, getComputedStyle(dot).height]).toEqual(["8px", "8px"]);
  });
});

describe("PeerRow copy button", () => {
  it("is enabled with the address in its tooltip", () => {
    renderRow(peer("p1", { ip: "100.64.0.7" }));
    const button = copyButton() as HTMLButtonElement;
    expect(button.disabled).toBe(false);
    expect(button.title).toBe("Copy 100.64.0.7");
    expect(button.getAttribute("aria-label")).toBe("Copy 100.64.0.7 of p1");
    expect([getComputedStyle(button).opacity, getComputedStyle(button).cursor]).toEqual(["1", "pointer"]);
    expect(getComputedStyle(button).color).toBe(cssValue("color", "#9bb4c2"));
  });

  it("is disabled and faded without an address", () => {
    renderRow(peer("p1", { ip: null }));
    const button = copyButton() as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    expect(button.title).toBe("Copy IPv4");
    expect([getComputedStyle(button).opacity, getComputedStyle(button).cursor]).toEqual(["0.35", "default"]);
  });

  it("shows the check mark while copied", () => {
    renderRow(peer("p1", { ip: "100.64.0.7" }), false, true);
    expect(copyButton().title).toBe("Copied!");
    expect(copyButton().getAttribute("aria-label")).toBe("Copied from p1");
    expect(getComputedStyle(copyButton()).color).toBe(cssValue("color", "#2bb673"));
    expect(showsCheckMark()).toBe(true);
  });
});

describe("PeerRow copy feedback, in a list", () => {
  let clipboardWrite: ReturnType<typeof vi.fn>;
  const consoleError = recordingConsoleErrors();

  beforeEach(() => {
    vi.useFakeTimers();
    invokeMock.mockReset();
    clipboardWrite = vi.fn();
    Object.defineProperty(navigator, "clipboard", { value: { writeText: clipboardWrite }, configurable: true });
  });

  afterEach(() => {
    vi.useRealTimers();
    delete (navigator as { clipboard?: unknown }).clipboard;
  });

  it("copies the address through the clipboard facility and shows the check mark for 1200 ms", async () => {
    invokeMock.mockResolvedValue(null);
    renderRowInList(peer("p1", { ip: "100.64.0.7" }));

    fireEvent.click(copyButton());
    await elapse(0);
    expect(invokeMock).toHaveBeenCalledWith("clipboard:write_text", { text: "100.64.0.7" });
    expect(copyButton().title).toBe("Copied!");
    expect(copyButton().getAttribute("aria-label")).toBe("Copied from p1");
    expect(getComputedStyle(copyButton()).color).toBe(cssValue("color", "#2bb673"));
    expect(showsCheckMark()).toBe(true);

    await elapse(COPY_FEEDBACK_MS - 1);
    expect(showsCheckMark()).toBe(true);
    await elapse(1);
    expect(copyButton().title).toBe("Copy 100.64.0.7");
    expect(showsCheckMark()).toBe(false);
    expect(consoleError()).not.toHaveBeenCalled();
  });

  it("keeps the click to itself", async () => {
    invokeMock.mockResolvedValue(null);
    const outside = vi.fn();
    const { container } = renderRowInList(peer("p1", { ip: "100.64.0.7" }));
    container.addEventListener("click", outside);

    const notCancelled = fireEvent.click(copyButton());
    await elapse(0);
    expect(notCancelled).toBe(false);
    expect(outside).not.toHaveBeenCalled();
  });

  it("a second copy neither cancels nor extends the first one's feedback", async () => {
    invokeMock.mockResolvedValue(null);
    renderRowInList(peer("p1", { ip: "100.64.0.7" }));

    fireEvent.click(copyButton());
    await elapse(1000);
    fireEvent.click(copyButton());
    await elapse(199);
    expect(showsCheckMark()).toBe(true);
    await elapse(1);
    expect(showsCheckMark()).toBe(false);
    await elapse(1000);
    expect(showsCheckMark()).toBe(false);
    expect(invokeMock).toHaveBeenCalledTimes(2);
  });

  it.each([
    {
      name: "facility fails, fallback works: feedback",
      facility: () => Promise.reject("no clipboard owner"),
      fallback: () => Promise.resolve(),
      checkMark: true,
      logged: [["clipboard write failed", "no clipboard owner"]],
    },
    {
      name: "both fail: two console lines, no feedback",
      facility: () => Promise.reject("no clipboard owner"),
      fallback: () => Promise.reject(new Error("denied")),
      checkMark: false,
      logged: [
        ["clipboard write failed", "no clipboard owner"],
        ["clipboard fallback failed", new Error("denied")],
      ],
    },
  ])("$name", async ({ facility, fallback, checkMark, logged }) => {
    invokeMock.mockImplementation(facility);
    clipboardWrite.mockImplementation(fallback);
    renderRowInList(peer("p1", { ip: "100.64.0.7" }));

    fireEvent.click(copyButton());
    await elapse(0);
    expect(clipboardWrite).toHaveBeenCalledWith("100.64.0.7");
    expect(showsCheckMark()).toBe(checkMark);
    expect(consoleError().mock.calls).toEqual(logged);
    await elapse(COPY_FEEDBACK_MS);
    expect(showsCheckMark()).toBe(false);
  });

  it("a webview without the clipboard interface counts as a failed fallback", async () => {
    invokeMock.mockRejectedValue("no clipboard owner");
    delete (navigator as { clipboard?: unknown }).clipboard;
    renderRowInList(peer("p1", { ip: "100.64.0.7" }));

    fireEvent.click(copyButton());
    await elapse(0);
    expect(consoleError().mock.calls.map(([message]) => message)).toEqual([
      "clipboard write failed",
      "clipboard fallback failed",
    ]);
    expect(showsCheckMark()).toBe(false);
  });
});

describe("PeerRow watched mark", () => {
  const web = peer("p-web", { name: "web-1", connected: true, ip: "100.64.0.11" });
  const db = peer("p-db", { name: "db", ip: "100.64.0.12" });

  function renderWatched(watched: ReadonlySet<string>) {
    const list = (ids: ReadonlySet<string>) => (
      <WatchedIdsContext.Provider value={ids}>
        <SectionList {...listProps({ sections: [section("g", "G", [web, db])] })} />
      </WatchedIdsContext.Provider>
    );
    const result = render(list(watched));
    return { ...result, watch: (ids: ReadonlySet<string>) => result.rerender(list(ids)) };
  }
  const rowOf = (id: string) => document.querySelector<HTMLElement>(`[data-peer-id="${id}"]`)!;
  const marks = () => screen.queryAllByRole("img", { name: "watched" });

  it("follows the name of a watched peer, which is still cut before it, and the row's name says it", () => {
    renderWatched(new Set(["p-web"]));
    const row = screen.getByRole("listitem", { name: "web-1, connected, 100.64.0.11, watched" });
    const [mark] = marks();
    expect(marks()).toHaveLength(1);
    expect(row.contains(mark)).toBe(true);
    const name = mark.previousElementSibling as HTMLElement;
    expect(name.textContent).toBe("web-1");
    expect(mark.parentElement!.textContent).toBe("web-1");
    expect([getComputedStyle(name).overflow, getComputedStyle(name).textOverflow]).toEqual(["hidden", "ellipsis"]);
    expect(getComputedStyle(mark).flexShrink).toBe("0");
  });

  it("leaves the rows of peers that are not watched exactly as they are", () => {
    const { unmount } = renderWatched(new Set());
    const plain = [rowOf("p-web").outerHTML, rowOf("p-db").outerHTML];
    unmount();
    renderWatched(new Set(["p-web"]));
    expect(rowOf("p-db").outerHTML).toBe(plain[1]);
    expect(rowOf("p-web").outerHTML).not.toBe(plain[0]);
  });

  it("comes and goes as the peer is watched and no longer", () => {
    const { watch } = renderWatched(new Set());
    const plain = rowOf("p-web").outerHTML;
    expect(marks()).toHaveLength(0);
    watch(new Set(["p-web", "p-db"]));
    expect(marks()).toHaveLength(2);
    watch(new Set(["p-db"]));
    expect(rowOf("p-web").outerHTML).toBe(plain);
    expect(within(rowOf("p-db")).getByRole("img", { name: "watched" })).toBeTruthy();
  });
});
