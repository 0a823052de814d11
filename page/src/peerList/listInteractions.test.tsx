import { act, cleanup, render, screen, within } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { afterEach, describe, expect, it, vi } from "vitest";
import { buildSections } from "../model/sections";
import type { Peer } from "../model/types";
import { invoke } from "../native/bridge";
import { toggledId } from "../state/appState";
import { copyingWithFakeTimers, elapse, press } from "../testing/interaction";
import { listProps as emptyListProps, rowNamed, sectionHeader as header } from "../testing/list";
import { group, peer, section } from "../testing/peers";
import { COPY_FEEDBACK_MS } from "./PeerRow";
import { SectionList, type SectionListProps } from "./SectionList";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke);

const ops = group("g-ops", "Ops");
const lab = group("g-lab", "Lab");
const web = peer("p-web", { name: "web", ip: "100.64.0.1", connected: true, groups: [ops] });
const db = peer("p-db", { name: "db", ip: "100.64.0.2", connected: true, groups: [ops] });
const noIp = peer("p-noip", { name: "noip", ip: null, groups: [ops] });
const gpu = peer("p-gpu", { name: "gpu", ip: "100.64.0.4", groups: [lab] });
const kiosk = peer("p-kiosk", { name: "kiosk", ip: "100.64.0.5" });

function listProps(overrides: Partial<SectionListProps> = {}): SectionListProps {
  return emptyListProps({
    sections: [
      section("__favorites__", "Favorites", [web], "favorites"),
      section("g-ops", "Ops", [web, db, noIp]),
      section("g-lab", "Lab", [gpu]),
      section("__ungrouped__", "Ungrouped", [kiosk], "ungrouped"),
    ],
    collapsed: ["g-lab"],
    favorites: new Set(["p-web"]),
    ...overrides,
  });
}

function row(title: string, name: string): HTMLElement {
  return rowNamed(name, header(title).parentElement!);
}

/** What has the focus, as "Section" for a header or "Section/peer" for a row. */
function focused(): string {
  const active = document.activeElement as HTMLElement;
  const block = active.closest<HTMLElement>("[data-section-id]");
  const title = block?.querySelector("button[aria-expanded] span:nth-child(2)")?.textContent ?? "?";
  if (active.matches("button[aria-expanded]")) return title;
  if (active.classList.contains("peer-row")) return `${title}/${active.querySelector(".peer-text div")!.textContent}`;
  return active.tagName;
}

afterEach(cleanup);

describe("arrow keys", () => {
  it("walk headers and rows top to bottom, skipping the rows of collapsed sections", () => {
    const onExitTop = vi.fn();
    render(<SectionList {...listProps({ onExitTop })} />);
    header("Favorites").focus();

    const down: string[] = [focused()];
    for (let i = 0; i < 8; i++) {
      expect(press("ArrowDown")).toBe(true);
      down.push(focused());
    }
    expect(down).toEqual([
      "Favorites",
      "Favorites/web",
      "Ops",
      "Ops/web",
      "Ops/db",
      "Ops/noip",
      "Lab",
      "Ungrouped",
      "Ungrouped/kiosk",
    ]);
    press("ArrowDown");
    expect(focused()).toBe("Ungrouped/kiosk");

    const up: string[] = [];
    for (let i = 0; i < 8; i++) {
      press("ArrowUp");
      up.push(focused());
    }
    expect(up).toEqual(down.slice(0, -1).reverse());
    expect(onExitTop).not.toHaveBeenCalled();
    press("ArrowUp");
    expect(onExitTop).toHaveBeenCalledTimes(1);
  });

  it("move on from a row's star or copy button as from the row", () => {
    render(<SectionList {...listProps()} />);
    within(row("Ops", "web")).getByRole("button", { name: "Unfavorite web" }).focus();
    press("ArrowDown");
    expect(focused()).toBe("Ops/db");
    within(row("Ops", "db"))
      .getByRole("button", { name: /^Copy / })
      .focus();
    press("ArrowUp");
    expect(focused()).toBe("Ops/web");
  });

  it.each([
    { name: "Left collapses an expanded section", title: "Ops", key: "ArrowLeft", toggled: ["g-ops"] },
    { name: "Left leaves a collapsed section alone", title: "Lab", key: "ArrowLeft", toggled: [] },
    { name: "Right expands a collapsed section", title: "Lab", key: "ArrowRight", toggled: ["g-lab"] },
    { name: "Right leaves an expanded section alone", title: "Ops", key: "ArrowRight", toggled: [] },
  ])("$name", ({ title, key, toggled }) => {
    const onToggleCollapsed = vi.fn();
    render(<SectionList {...listProps({ onToggleCollapsed })} />);
    header(title).focus();
    expect(press(key)).toBe(true);
    expect(onToggleCollapsed.mock.calls.map(([id]) => id)).toEqual(toggled);
    expect(focused()).toBe(title);
  });

  it("Left and Right on a row are not the list's", () => {
    const onToggleCollapsed = vi.fn();
    render(<SectionList {...listProps({ onToggleCollapsed })} />);
    row("Ops", "db").focus();
    expect(press("ArrowLeft")).toBe(false);
    expect(press("ArrowRight")).toBe(false);
    expect(onToggleCollapsed).not.toHaveBeenCalled();
  });
});

describe("Enter copies the focused row's address", () => {
  copyingWithFakeTimers(invokeMock);

  const checkMarkIn = (element: HTMLElement) =>
    within(element).queryByRole("button", { name: /^Copied from / }) !== null;

  it("as the copy button does, with the row's check mark for 1200 ms", async () => {
    render(<SectionList {...listProps()} />);
    row("Ops", "db").focus();
    expect(press("Enter")).toBe(true);
    await elapse(0);
    expect(invokeMock.mock.calls).toEqual([["clipboard:write_text", { text: "100.64.0.2" }]]);
    expect(checkMarkIn(row("Ops", "db"))).toBe(true);
    expect(checkMarkIn(row("Ops", "web"))).toBe(false);
    await elapse(COPY_FEEDBACK_MS);
    expect(checkMarkIn(row("Ops", "db"))).toBe(false);
  });

  it("does nothing on a row without an address", async () => {
    render(<SectionList {...listProps()} />);
    row("Ops", "noip").focus();
    press("Enter");
    await elapse(0);
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it("Enter on the copy button is the button's own click, not a second copy", async () => {
    render(<SectionList {...listProps()} />);
    const button = within(row("Ops", "db")).getByRole("button", { name: /^Copy / });
    button.focus();
    expect(press("Enter")).toBe(false);
    await elapse(0);
    expect(invokeMock).not.toHaveBeenCalled();
  });
});

describe('"s" stars and unstars the focused row', () => {
  /** The list over real sections, with the favourites kept as the main screen keeps them. */
  function Starring({ peers, initial }: { peers: Peer[]; initial: string[] }) {
    const [favoriteIds, setFavoriteIds] = useState(initial);
    const toggle = (id: string) => setFavoriteIds((ids) => toggledId(ids, id));
    return (
      <SectionList
        sections={buildSections(peers, favoriteIds, "")}
        collapsed={[]}
        favorites={new Set(favoriteIds)}
        onToggleCollapsed={() => {}}
        onToggleFavorite={toggle}
      />
    );
  }

  it("starring a row adds it to Favorites and keeps the focus on it", async () => {
    render(<Starring peers={[web, db]} initial={[]} />);
    row("Ops", "db").focus();
    expect(press("s")).toBe(true);
    await act(() => {});
    expect(within(header("Favorites").parentElement!).getByText("db")).toBeTruthy();
    expect(focused()).toBe("Ops/db");
    expect(within(row("Ops", "db")).getByRole("button", { name: "Unfavorite db" })).toBeTruthy();
  });

  it("unstarring a row of Favorites moves the focus to what followed it", async () => {
    render(<Starring peers={[web, db]} initial={["p-web", "p-db"]} />);
    // Favorites lists db, then web.
    row("Favorites", "db").focus();
    press("s");
    await act(() => {});
    expect(focused()).toBe("Favorites/web");

    press("S");
    await act(() => {});
    // The last favourite takes Favorites with it; Ops, which followed, has the focus.
    expect(screen.queryByText("Favorites")).toBeNull();
    expect(focused()).toBe("Ops");
  });

  it("is not the list's on a header or a row's button", () => {
    const onToggleFavorite = vi.fn();
    render(<SectionList {...listProps({ onToggleFavorite })} />);
    header("Ops").focus();
    expect(press("s")).toBe(false);
    within(row("Ops", "db")).getByRole("button", { name: "Favorite db" }).focus();
    expect(press("s")).toBe(false);
    expect(onToggleFavorite).not.toHaveBeenCalled();
  });
});
