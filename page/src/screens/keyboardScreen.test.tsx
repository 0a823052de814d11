import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { press } from "../testing/interaction";
import { rowNamed } from "../testing/list";
import { accountMenu } from "../testing/accountMenu";
import { group, peer, section } from "../testing/peers";
import { MainScreen, type MainScreenProps } from "./MainScreen";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const ops = group("g-ops", "Ops");
const web = peer("p-web", { name: "web", ip: "100.64.0.1", groups: [ops] });
const db = peer("p-db", { name: "db", ip: "100.64.0.2", groups: [ops] });

function screenProps(overrides: Partial<MainScreenProps> = {}): MainScreenProps {
  return {
    serverName: "mesh.example.com",
    accountMenu: accountMenu(),
    connectedCount: 0,
    peerCount: 2,
    lastRefreshedAt: null,
    refreshing: false,
    onRefresh: vi.fn(),
    onSignOut: vi.fn(),
    searchText: "",
    onSearchInput: vi.fn(),
    onExpandAll: vi.fn(),
    onCollapseAll: vi.fn(),
    connectedOnly: false,
    onToggleConnectedOnly: vi.fn(),
    onSwitchAccount: vi.fn(),
    onShowAllAccounts: vi.fn(),
    refreshError: null,
    sections: [section("g-ops", "Ops", [web, db])],
    collapsedIds: [],
    favorites: new Set(),
    onToggleCollapsed: vi.fn(),
    onToggleFavorite: vi.fn(),
    ...overrides,
  };
}

const search = () => screen.getByPlaceholderText("Search…") as HTMLInputElement;
const row = (name: string) => rowNamed(name);

afterEach(cleanup);

describe("search keys", () => {
  it.each([
    { name: '"/" on a row', from: () => row("db"), key: "/", modifiers: {} },
    { name: '"/" with nothing focused', from: () => document.body, key: "/", modifiers: {} },
    { name: "Ctrl+F on a row", from: () => row("db"), key: "f", modifiers: { ctrlKey: true } },
    { name: "Ctrl+F on a button", from: () => screen.getByTitle("Refresh"), key: "f", modifiers: { ctrlKey: true } },
  ])("$name focuses the search field and selects its text", ({ from, key, modifiers }) => {
    render(<MainScreen {...screenProps({ searchText: "we" })} />);
    const start = from();
    start.focus();
    expect(!fireEvent.keyDown(start, { key, ...modifiers })).toBe(true);
    expect(document.activeElement).toBe(search());
    expect([search().selectionStart, search().selectionEnd]).toEqual([0, 2]);
  });

  it.each(["/", "s", "S", "Enter", " ", "Home", "End", "PageUp", "PageDown"])(
    "%j typed into the search field stays with the field",
    (key) => {
      const props = screenProps();
      render(<MainScreen {...props} />);
      search().focus();
      expect(press(key)).toBe(false);
      expect(document.activeElement).toBe(search());
      expect(props.onToggleFavorite).not.toHaveBeenCalled();
    },
  );

  it("keys typed into any other text field stay with it", () => {
    const props = screenProps();
    render(
      <>
        <input aria-label="other" />
        <MainScreen {...props} />
      </>,
    );
    const other = screen.getByLabelText("other");
    other.focus();
    for (const key of ["/", "s", "Escape", "ArrowDown"]) expect(press(key), key).toBe(false);
    expect(document.activeElement).toBe(other);
  });

  it("Escape clears the search field, and on an empty field leaves it", () => {
    const props = screenProps({ searchText: "web" });
    const { rerender } = render(<MainScreen {...props} />);
    search().focus();
    expect(press("Escape")).toBe(true);
    expect(props.onSearchInput).toHaveBeenCalledWith("");
    expect(document.activeElement).toBe(search());

    rerender(<MainScreen {...props} searchText="" />);
    expect(press("Escape")).toBe(true);
    expect(document.activeElement).not.toBe(search());
    expect(props.onSearchInput).toHaveBeenCalledTimes(1);
  });

  it("Down from the search field enters the list at its first row; Up from the top goes back", () => {
    render(<MainScreen {...screenProps()} />);
    search().focus();
    expect(press("ArrowDown")).toBe(true);
    expect(document.activeElement).toBe(row("web"));
    press("ArrowDown");
    expect(document.activeElement).toBe(row("db"));
    press("ArrowUp");
    press("ArrowUp");
    expect(document.activeElement).toBe(screen.getByText("Ops").closest("button"));
    press("ArrowUp");
    expect(document.activeElement).toBe(search());
  });

  it("Down from the search field with every section collapsed goes to the first header", () => {
    render(<MainScreen {...screenProps({ collapsedIds: ["g-ops"] })} />);
    search().focus();
    press("ArrowDown");
    expect(document.activeElement).toBe(screen.getByText("Ops").closest("button"));
  });
});

describe("refresh keys", () => {
  it.each([
    { name: "Ctrl+R", key: "r", modifiers: { ctrlKey: true } },
    { name: "F5", key: "F5", modifiers: {} },
  ])("$name refreshes, from the list or the search field, and never lets the webview reload", ({ key, modifiers }) => {
    const props = screenProps();
    render(<MainScreen {...props} />);
    row("web").focus();
    expect(press(key, modifiers)).toBe(true);
    search().focus();
    expect(press(key, modifiers)).toBe(true);
    expect(props.onRefresh).toHaveBeenCalledTimes(2);
  });

  it("while a refresh runs (the button disabled) they are swallowed and do nothing", () => {
    const props = screenProps({ refreshing: true });
    render(<MainScreen {...props} />);
    expect((screen.getByTitle("Refresh") as HTMLButtonElement).disabled).toBe(true);
    expect(press("r", { ctrlKey: true })).toBe(true);
    expect(press("F5")).toBe(true);
    expect(props.onRefresh).not.toHaveBeenCalled();
  });

  it("stop listening when the main screen goes", () => {
    const props = screenProps();
    const { unmount } = render(<MainScreen {...props} />);
    unmount();
    expect(press("F5")).toBe(false);
    expect(props.onRefresh).not.toHaveBeenCalled();
  });
});

describe('"c" for Connected only', () => {
  it.each([
    { name: "on a row", from: () => row("db"), toggles: true },
    { name: "on a button", from: () => screen.getByTitle("Refresh"), toggles: true },
    { name: "with nothing focused", from: () => document.body, toggles: true },
    { name: "in the search field", from: search, toggles: false },
    { name: "in another text field", from: () => screen.getByLabelText("other"), toggles: false },
  ])("$name", ({ from, toggles }) => {
    const props = screenProps();
    render(
      <>
        <input aria-label="other" />
        <MainScreen {...props} />
      </>,
    );
    from().focus();
    expect(press("c")).toBe(toggles);
    expect(props.onToggleConnectedOnly).toHaveBeenCalledTimes(toggles ? 1 : 0);
  });
});

describe("the list area's scroll position", () => {
  it("goes back to the top on a new search text, and stays on a refresh", () => {
    const props = screenProps();
    const { rerender, container } = render(<MainScreen {...props} />);
    const area = container.querySelector<HTMLElement>("main.list")!;
    area.scrollTop = 300;
    rerender(<MainScreen {...props} sections={[section("g-ops", "Ops", [web, db])]} />);
    expect(area.scrollTop).toBe(300);
    rerender(<MainScreen {...props} searchText="w" />);
    expect(area.scrollTop).toBe(0);
  });
});
