import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { afterEach, describe, expect, it, vi } from "vitest";
import { accountMenu } from "../testing/accountMenu";
import { group, peer, section } from "../testing/peers";
import { MainScreen, type MainScreenProps } from "./MainScreen";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const ops = group("g-ops", "Ops");
const ci = group("g-ci", "CI Runners");
const peers = [
  peer("p-web", { name: "web", os: "Linux", groups: [ops] }),
  peer("p-db", { name: "db", os: "Linux", groups: [ops, ci] }),
  peer("p-mac", { name: "mac", os: "macOS", groups: [ci] }),
];

function Screen(props: { initial?: string; onSearchInput?: (text: string) => void }) {
  const [text, setText] = useState(props.initial ?? "");
  const screenProps: MainScreenProps = {
    serverName: "mesh.example.com",
    accountMenu: accountMenu(),
    connectedCount: 0,
    peerCount: peers.length,
    lastRefreshedAt: null,
    refreshing: false,
    onRefresh: vi.fn(),
    onSignOut: vi.fn(),
    searchText: text,
    onSearchInput: (value) => {
      props.onSearchInput?.(value);
      setText(value);
    },
    onExpandAll: vi.fn(),
    onCollapseAll: vi.fn(),
    connectedOnly: false,
    onToggleConnectedOnly: vi.fn(),
    onSwitchAccount: vi.fn(),
    onShowAllAccounts: vi.fn(),
    refreshError: null,
    sections: [section("g-ops", "Ops", peers)],
    searchedPeers: [peers],
    collapsedIds: [],
    favorites: new Set(),
    onToggleCollapsed: vi.fn(),
    onToggleFavorite: vi.fn(),
  };
  return <MainScreen {...screenProps} />;
}

const search = () => screen.getByRole("combobox") as HTMLInputElement;
const options = () => screen.queryAllByRole("option").map((option) => option.textContent);
const active = () => document.getElementById(search().getAttribute("aria-activedescendant") ?? "")?.textContent;

function type(text: string) {
  search().focus();
  fireEvent.input(search(), { target: { value: text } });
}

afterEach(cleanup);

describe("the search field's completion", () => {
  it("offers the keys, then a key's values with counts, as a listbox the field points into", () => {
    render(<Screen />);
    type("gr");
    expect(options()).toEqual(["group:"]);
    const listbox = screen.getByRole("listbox");
    expect(search().getAttribute("aria-expanded")).toBe("true");
    expect(search().getAttribute("aria-controls")).toBe(listbox.id);
    expect(active()).toBe("group:");

    fireEvent.keyDown(search(), { key: "Tab" });
    expect(search().value).toBe("group:");
    expect(search().selectionStart).toBe(6);
    expect(options()).toEqual(["CI Runners2", "Ops2"]);
  });

  it("moves with Up and Down, round the ends, and Enter takes the choice", () => {
    render(<Screen />);
    type("os:");
    expect(options()).toEqual(["Linux2", "macOS1"]);
    fireEvent.keyDown(search(), { key: "ArrowDown" });
    expect(active()).toBe("macOS1");
    fireEvent.keyDown(search(), { key: "ArrowDown" });
    expect(active()).toBe("Linux2");
    fireEvent.keyDown(search(), { key: "ArrowUp" });
    expect(active()).toBe("macOS1");
    expect(screen.getAllByRole("option")[1].getAttribute("aria-selected")).toBe("true");
    fireEvent.keyDown(search(), { key: "Enter" });
    expect(search().value).toBe("os:macOS ");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(search().getAttribute("aria-expanded")).toBe("false");
  });

  it("quotes a value with a space", () => {
    render(<Screen />);
    type("db -group:ci");
    fireEvent.keyDown(search(), { key: "Enter" });
    expect(search().value).toBe('db -group:"CI Runners" ');
  });

  it("closes on Escape without clearing the search; the next Escape clears it", () => {
    const onSearchInput = vi.fn();
    render(<Screen onSearchInput={onSearchInput} />);
    type("is:");
    onSearchInput.mockClear();
    fireEvent.keyDown(search(), { key: "Escape" });
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(search().value).toBe("is:");
    expect(onSearchInput).not.toHaveBeenCalled();
    fireEvent.keyDown(search(), { key: "Escape" });
    expect(onSearchInput).toHaveBeenCalledWith("");
  });

  it("opens again with the next letter after Escape, and is gone when the field loses the focus", () => {
    render(<Screen />);
    type("is:");
    fireEvent.keyDown(search(), { key: "Escape" });
    type("is:o");
    expect(options()).toEqual(["offline", "outdated"]);
    act(() => search().blur());
    expect(screen.queryByRole("listbox")).toBeNull();
  });

  it("leaves the keys alone while closed: Tab goes on, Down enters the list", () => {
    render(<Screen />);
    type("web");
    expect(screen.queryByRole("listbox")).toBeNull();
    expect(fireEvent.keyDown(search(), { key: "Tab" })).toBe(true);
    fireEvent.keyDown(search(), { key: "ArrowDown" });
    expect(document.activeElement).not.toBe(search());
  });

  it("takes a choice clicked", () => {
    render(<Screen />);
    type("os:l");
    fireEvent.mouseDown(screen.getByRole("option", { name: /Linux/ }));
    expect(search().value).toBe("os:Linux ");
  });
});
