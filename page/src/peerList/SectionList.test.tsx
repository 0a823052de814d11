import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { options, type VNode } from "preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Section } from "../model/types";
import { invoke } from "../native/bridge";
import { copyingWithFakeTimers, elapse } from "../testing/interaction";
import { cssValue, listProps, sectionHeader as header } from "../testing/list";
import { group, peer, section } from "../testing/peers";
import { COPY_FEEDBACK_MS } from "./PeerRow";
import { SectionList } from "./SectionList";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke);

const ops = group("g-ops", "Ops");
const web = peer("p-web", { name: "web", ip: "100.64.0.1", connected: true, groups: [ops] });
const db = peer("p-db", { name: "db", ip: "100.64.0.2", connected: false, groups: [ops] });
const cache = peer("p-cache", { name: "cache", ip: "100.64.0.3", connected: true, groups: [ops] });

/** The block of the section with the given title: its header and, when expanded, its rows. */
function block(title: string): HTMLElement {
  return header(title).parentElement!;
}

afterEach(cleanup);

describe("SectionList headers and bodies", () => {
  it("shows each section's marker, title and connected/total count", () => {
    render(
      <SectionList
        {...listProps({
          sections: [section("g-ops", "Ops", [web, db, cache]), section("g-lab", "Lab", [db])],
          collapsed: ["g-lab"],
        })}
      />,
    );
    const ops = header("Ops");
    expect(ops.textContent).toBe("▾Ops2/3");
    expect(ops.getAttribute("aria-expanded")).toBe("true");
    expect(ops.getAttribute("type")).toBe("button");
    expect(within(block("Ops")).getAllByText(/^100\.64\.0\./)).toHaveLength(3);

    const lab = header("Lab");
    expect(lab.textContent).toBe("▸Lab0/1");
    expect(lab.getAttribute("aria-expanded")).toBe("false");
    expect(block("Lab").children).toHaveLength(1);
  });

  it("an empty Favorites section shows its line when expanded and only the header when collapsed", () => {
    const favorites = [section("__favorites__", "Favorites", [], "favorites")];
    const { rerender } = render(<SectionList {...listProps({ sections: favorites })} />);
    expect(header("Favorites").textContent).toBe("▾Favorites0/0");
    const empty = screen.getByText("No matching clients");
    expect(getComputedStyle(empty).color).toBe(cssValue("color", "#9bb4c2"));
    expect([getComputedStyle(empty).fontSize, getComputedStyle(empty).padding]).toEqual(["12px", "8px"]);

    rerender(<SectionList {...listProps({ sections: favorites, collapsed: ["__favorites__"] })} />);
    expect(header("Favorites").textContent).toBe("▸Favorites0/0");
    expect(screen.queryByText("No matching clients")).toBeNull();
  });

  it("draws each section's rows as a list named after the section, each row an item named by its peer", () => {
    render(
      <SectionList
        {...listProps({
          sections: [
            section("__favorites__", "Favorites", [], "favorites"),
            section("g-ops", "Ops", [web, db]),
            section("g-lab", "Lab", [db]),
          ],
          collapsed: ["g-lab"],
        })}
      />,
    );
    const ops = screen.getByRole("list", { name: "Ops" });
    expect(within(ops).getByRole("listitem", { name: "web, connected, 100.64.0.1" })).toBeTruthy();
    expect(within(ops).getByRole("listitem", { name: "db, disconnected, 100.64.0.2" })).toBeTruthy();
    // An empty or collapsed section has no list.
    expect(screen.getAllByRole("list").map((list) => list.getAttribute("aria-label"))).toEqual(["Ops"]);
  });

  it("tints only the Favorites header gold", () => {
    render(
      <SectionList
        {...listProps({
          sections: [
            section("__favorites__", "Favorites", [web], "favorites"),
            section("g-ops", "Ops", [web]),
            section("__ungrouped__", "Ungrouped", [db], "ungrouped"),
          ],
        })}
      />,
    );
    expect(getComputedStyle(header("Favorites")).background).toBe(cssValue("background", "rgba(240,193,75,0.12)"));
    expect(getComputedStyle(header("Ops")).background).toBe(cssValue("background", "rgba(255,255,255,0.06)"));
    expect(getComputedStyle(header("Ungrouped")).background).toBe(cssValue("background", "rgba(255,255,255,0.06)"));
  });

  it("reports header and star clicks, always to the latest callbacks", () => {
    const first = { onToggleCollapsed: vi.fn(), onToggleFavorite: vi.fn() };
    const latest = { onToggleCollapsed: vi.fn(), onToggleFavorite: vi.fn() };
    const sections = [section("g-ops", "Ops", [web])];
    const { rerender } = render(<SectionList {...listProps({ sections, ...first })} />);
    rerender(<SectionList {...listProps({ sections, ...latest })} />);

    fireEvent.click(header("Ops"));
    fireEvent.click(screen.getByRole("button", { name: "Favorite web" }));
    expect(latest.onToggleCollapsed).toHaveBeenCalledWith("g-ops");
    expect(latest.onToggleFavorite).toHaveBeenCalledWith("p-web");
    expect(first.onToggleCollapsed).not.toHaveBeenCalled();
    expect(first.onToggleFavorite).not.toHaveBeenCalled();
  });

  it("stars the peers of the favourite set in every section", () => {
    render(
      <SectionList
        {...listProps({
          sections: [section("__favorites__", "Favorites", [web], "favorites"), section("g-ops", "Ops", [web, db])],
          favorites: new Set(["p-web"]),
        })}
      />,
    );
    expect(within(block("Favorites")).getAllByRole("button", { name: "Unfavorite web" })).toHaveLength(1);
    expect(
      within(block("Ops"))
        .getAllByRole("button", { name: /favorite/i })
        .map((b) => b.textContent),
    ).toEqual(["★", "☆"]);
  });
});

describe("SectionList drawing cost", () => {
  /** Counts the rows drawn again (each row draws one copy button) while `run` goes. */
  function rowsDrawnDuring(run: () => void): number {
    let drawn = 0;
    const previous = options.diffed;
    options.diffed = (vnode: VNode) => {
      if (vnode.type === "button" && String((vnode.props as { class?: string }).class).startsWith("peer-copy")) drawn++;
      previous?.(vnode);
    };
    try {
      run();
    } finally {
      options.diffed = previous;
    }
    return drawn;
  }

  it("draws again only the rows whose inputs changed", () => {
    const sectionsOf = (): Section[] => [
      section("__favorites__", "Favorites", [web], "favorites"),
      section("g-ops", "Ops", [web, db, cache]),
    ];
    const { rerender } = render(
      <SectionList {...listProps({ sections: sectionsOf(), favorites: new Set(["p-web"]) })} />,
    );

    // New section records and callbacks with the same peers, as after a keystroke.
    const redrawn = rowsDrawnDuring(() =>
      rerender(
        <SectionList
          {...listProps({ sections: sectionsOf(), favorites: new Set(["p-web"]), onToggleFavorite: () => {} })}
        />,
      ),
    );
    expect(redrawn).toBe(0);

    // Starring db changes its one row only.
    const starred = rowsDrawnDuring(() =>
      rerender(<SectionList {...listProps({ sections: sectionsOf(), favorites: new Set(["p-web", "p-db"]) })} />),
    );
    expect(starred).toBe(1);
  });
});

describe("SectionList copy feedback per row", () => {
  copyingWithFakeTimers(invokeMock);

  /** The copy button in the row of the named peer within the titled section. */
  function copyButtonIn(title: string, peerName: string): HTMLButtonElement {
    const row = within(block(title)).getByText(peerName).parentElement!.parentElement!;
    return within(row).getByRole("button", { name: /^Cop(y|ied) / }) as HTMLButtonElement;
  }
  const copiedIn = (title: string, peerName: string) => copyButtonIn(title, peerName).title === "Copied!";

  it("a peer in Favorites and in a group has two rows with their own feedback", async () => {
    const sections = [section("__favorites__", "Favorites", [web], "favorites"), section("g-ops", "Ops", [web])];
    render(<SectionList {...listProps({ sections, favorites: new Set(["p-web"]) })} />);

    fireEvent.click(copyButtonIn("Ops", "web"));
    await elapse(0);
    expect(copiedIn("Ops", "web")).toBe(true);
    expect(copiedIn("Favorites", "web")).toBe(false);
  });

  it("a row keeps its feedback when it moves, and it still ends 1200 ms after the copy", async () => {
    const { rerender } = render(<SectionList {...listProps({ sections: [section("g-ops", "Ops", [web, db])] })} />);
    fireEvent.click(copyButtonIn("Ops", "db"));
    await elapse(600);

    // A refresh brings new records in another order, with a new peer on top.
    const newDb = { ...db };
    const newcomer = peer("p-new", { name: "aaa", ip: "100.64.0.9", connected: true });
    rerender(
      <SectionList
        {...listProps({
          sections: [
            section("__favorites__", "Favorites", [], "favorites"),
            section("g-ops", "Ops", [newcomer, web, newDb]),
          ],
        })}
      />,
    );
    await elapse(0);
    expect(copiedIn("Ops", "db")).toBe(true);
    expect(copiedIn("Ops", "web")).toBe(false);
    expect(copiedIn("Ops", "aaa")).toBe(false);

    await elapse(COPY_FEEDBACK_MS - 600);
    expect(copiedIn("Ops", "db")).toBe(false);
  });

  it("a row that leaves the list loses its feedback, even from a copy still running", async () => {
    let finishSecondWrite: (value: null) => void = () => {};
    invokeMock.mockResolvedValueOnce(null).mockReturnValueOnce(new Promise((resolve) => (finishSecondWrite = resolve)));
    const sections = [section("g-ops", "Ops", [web])];
    const { rerender } = render(<SectionList {...listProps({ sections })} />);

    fireEvent.click(copyButtonIn("Ops", "web"));
    await elapse(0);
    fireEvent.click(copyButtonIn("Ops", "web"));
    rerender(<SectionList {...listProps({ sections, collapsed: ["g-ops"] })} />);
    finishSecondWrite(null);
    await elapse(0);

    rerender(<SectionList {...listProps({ sections })} />);
    await elapse(0);
    expect(copiedIn("Ops", "web")).toBe(false);
    await elapse(COPY_FEEDBACK_MS);
    expect(copiedIn("Ops", "web")).toBe(false);
  });
});
