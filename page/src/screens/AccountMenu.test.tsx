import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { accountMenu } from "../testing/accountMenu";
import { press } from "../testing/interaction";
import { type AccountMenuModel, AccountTitle, type MenuNotices, unreachableText } from "./AccountMenu";

vi.mock("../native/about", () => ({
  loadAbout: () =>
    Promise.resolve({ version: "0.1.0", license: "MIT", homepage: "https://h", settings: "/s", keptLists: "/k" }),
}));

afterEach(cleanup);

const since = new Date(2024, 4, 6, 10, 42);
/** The second account's item: its name and since when it fails. */
const second = `Velmora Cloud (2)${unreachableText(since)}`;

const two = (overrides: Partial<AccountMenuModel> = {}) =>
  accountMenu({
    accounts: [
      { id: "1", name: "Work", active: true, unreachableSince: null },
      { id: "2", name: "Velmora Cloud (2)", active: false, unreachableSince: since },
    ],
    ...overrides,
  });

const title = () => screen.getByRole("button", { name: "Work" }) as HTMLButtonElement;
const items = () => screen.getAllByRole(/^menuitem/).map((item) => item.textContent);
const focused = () => document.activeElement?.textContent;

describe("the account title", () => {
  it.each([
    { name: "one account", menu: accountMenu(), text: "mesh.example.com" },
    { name: "two accounts", menu: two(), text: "Work ▾" },
  ])("is named by the title, opens a menu and is described as Accounts, with $name", ({ menu, text }) => {
    render(<AccountTitle title={menu.accounts[0].name} menu={menu} />);
    const button = screen.getByRole("button");
    expect(button.className).toBe("app-title");
    expect(button.textContent).toBe(text);
    expect(button.getAttribute("aria-haspopup")).toBe("menu");
    expect(button.getAttribute("aria-expanded")).toBe("false");
    const description = document.getElementById(button.getAttribute("aria-describedby")!)!;
    expect(description.textContent).toBe("Accounts");
    // The mark is not part of the name.
    expect(screen.getByRole("button", { name: menu.accounts[0].name })).toBe(button);
  });

  it.each([
    {
      name: "one account",
      menu: accountMenu(),
      shown: ["mesh.example.com", "Add account…", "Dark", "Follow the desktop", "About Velmora Clients"],
    },
    {
      name: "two accounts",
      menu: two(),
      shown: [
        "Work",
        second,
        "All accounts",
        "Add account…",
        "Rename…",
        "Dark",
        "Follow the desktop",
        "About Velmora Clients",
      ],
    },
    {
      name: "two accounts in the view of all",
      menu: two({ allView: true, accounts: two().accounts.map((account) => ({ ...account, active: false })) }),
      shown: ["Work", second, "All accounts", "Add account…", "Dark", "Follow the desktop", "About Velmora Clients"],
      checked: "All accounts",
    },
  ])("lists the accounts and what can be done with $name", ({ menu, shown, checked = shown[0] }) => {
    render(<AccountTitle title="Work" menu={menu} />);
    fireEvent.click(screen.getByRole("button"));
    expect(items()).toEqual(shown);
    const radios = screen.getAllByRole("menuitemradio").filter((item) => item.getAttribute("aria-checked") === "true");
    expect(radios.map((item) => item.textContent)).toEqual([checked, "Dark"]);
  });
});

describe("the account menu from the keyboard", () => {
  it("opens on Down at the first item, moves round, and Escape gives the focus back to the title", () => {
    render(<AccountTitle title="Work" menu={two()} />);
    title().focus();
    expect(press("ArrowDown")).toBe(true);
    expect(title().getAttribute("aria-expanded")).toBe("true");
    expect(focused()).toBe("Work");
    press("ArrowUp");
    expect(focused()).toBe("About Velmora Clients");
    press("ArrowDown");
    press("ArrowDown");
    expect(focused()).toBe(second);
    press("End");
    expect(focused()).toBe("About Velmora Clients");
    press("Escape");
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(title());
  });

  it("opens on Up at the last item", () => {
    render(<AccountTitle title="Work" menu={two()} />);
    title().focus();
    press("ArrowUp");
    expect(focused()).toBe("About Velmora Clients");
  });

  it.each([
    { item: second, called: "onSwitch", args: ["2"] },
    { item: "Add account…", called: "onAdd", args: [] },
    { item: "Follow the desktop", called: "onAppearance", args: ["follow"] },
  ] as const)("chooses $item, closes and gives the focus back", ({ item, called, args }) => {
    const menu = two();
    render(<AccountTitle title="Work" menu={menu} />);
    fireEvent.click(title());
    const chosen = screen.getAllByRole(/^menuitem/).find((candidate) => candidate.textContent === item)!;
    // Enter and Space on a focused button click it, without a click count.
    fireEvent.click(chosen, { detail: 0 });
    expect(menu[called]).toHaveBeenCalledWith(...args);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(document.activeElement).toBe(title());
  });

  it("About opens its card, which Escape closes with the focus back on the title", async () => {
    render(<AccountTitle title="Work" menu={two()} />);
    fireEvent.click(title());
    fireEvent.click(screen.getByRole("menuitem", { name: "About Velmora Clients" }), { detail: 0 });
    expect(screen.queryByRole("menu")).toBeNull();
    const about = screen.getByRole("dialog", { name: "About Velmora Clients" });
    await act(() => Promise.resolve());
    expect(about.textContent).toContain("0.1.0");
    press("Escape");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(title());
  });

  it("closes on Tab and on a press outside, without a choice", () => {
    const menu = two();
    render(<AccountTitle title="Work" menu={menu} />);
    fireEvent.click(title());
    press("Tab");
    expect(screen.queryByRole("menu")).toBeNull();
    fireEvent.click(title());
    fireEvent.mouseDown(document.body);
    expect(screen.queryByRole("menu")).toBeNull();
    expect(menu.onSwitch).not.toHaveBeenCalled();
  });
});

describe("the appearance", () => {
  it.each([
    { appearance: "dark", checked: "Dark" },
    { appearance: "follow", checked: "Follow the desktop" },
  ] as const)("is a group named Appearance with $checked checked", ({ appearance, checked }) => {
    render(<AccountTitle title="mesh.example.com" menu={accountMenu({ appearance })} />);
    fireEvent.click(screen.getByRole("button"));
    const group = screen.getByRole("group", { name: "Appearance" });
    const radios = [...group.querySelectorAll("[role=menuitemradio]")];
    expect(radios.map((item) => [item.textContent, item.getAttribute("aria-checked")])).toEqual([
      ["Dark", String(checked === "Dark")],
      ["Follow the desktop", String(checked === "Follow the desktop")],
    ]);
  });
});

describe("renaming", () => {
  function openRename(menu: AccountMenuModel) {
    render(<AccountTitle title="Work" menu={menu} />);
    fireEvent.click(title());
    fireEvent.click(screen.getByRole("menuitem", { name: "Rename…" }));
    return screen.getByLabelText("Account name") as HTMLInputElement;
  }

  it("starts from the given name and saves what was typed", () => {
    const menu = two({ currentName: "Work" });
    const field = openRename(menu);
    expect(screen.getByRole("dialog", { name: "Rename account" })).toBeTruthy();
    expect(field.value).toBe("Work");
    expect(document.activeElement).toBe(field);
    fireEvent.input(field, { target: { value: "Office" } });
    fireEvent.submit(field.form!);
    expect(menu.onRename).toHaveBeenCalledWith("Office");
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(title());
  });

  it("changes nothing on Escape", () => {
    const menu = two();
    const field = openRename(menu);
    expect(field.value).toBe("");
    fireEvent.input(field, { target: { value: "Office" } });
    press("Escape");
    expect(menu.onRename).not.toHaveBeenCalled();
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

it("tells since when an account is unreachable as a time of day", () => {
  const since = new Date(2024, 4, 6, 10, 42, 31);
  const clock = since.toLocaleTimeString(undefined, { hour: "numeric", minute: "2-digit" });
  expect(unreachableText(since)).toBe(`unreachable since ${clock}`);
});

describe("the account's notifications", () => {
  const notices = (overrides: Partial<MenuNotices> = {}): MenuNotices => ({
    joinLeave: false,
    notifyAfter: 0,
    onJoinLeave: vi.fn(),
    onNotifyAfter: vi.fn(),
    ...overrides,
  });
  const open = (menu: AccountMenuModel) => {
    render(<AccountTitle title="mesh.example.com" menu={menu} />);
    fireEvent.click(screen.getByRole("button"));
  };

  it("are offered only where the menu is given them", () => {
    open(accountMenu());
    expect(screen.queryByRole("menuitemcheckbox")).toBeNull();
    expect(screen.queryByRole("group", { name: "Notify after" })).toBeNull();
  });

  it.each([
    { joinLeave: false, notifyAfter: 0, checked: "At once" },
    { joinLeave: true, notifyAfter: 15, checked: "15 minutes" },
  ] as const)("show join or leave $joinLeave and $checked checked", ({ joinLeave, notifyAfter, checked }) => {
    open(accountMenu({ notices: notices({ joinLeave, notifyAfter }) }));
    const item = screen.getByRole("menuitemcheckbox", { name: "Notify when peers join or leave" });
    expect(item.getAttribute("aria-checked")).toBe(String(joinLeave));
    const group = screen.getByRole("group", { name: "Notify after" });
    const radios = [...group.querySelectorAll("[role=menuitemradio]")];
    expect(radios.map((radio) => [radio.textContent, radio.getAttribute("aria-checked")])).toEqual(
      ["At once", "2 minutes", "5 minutes", "15 minutes"].map((label) => [label, String(label === checked)]),
    );
  });

  it.each([
    { item: "Notify when peers join or leave", given: { joinLeave: true }, called: "onJoinLeave", args: [false] },
    { item: "Notify when peers join or leave", given: {}, called: "onJoinLeave", args: [true] },
    { item: "5 minutes", given: {}, called: "onNotifyAfter", args: [5] },
  ] as const)("choosing $item calls $called with $args and closes", ({ item, given, called, args }) => {
    const chosen = notices(given);
    open(accountMenu({ notices: chosen }));
    const target = screen.getAllByRole(/^menuitem/).find((candidate) => candidate.textContent === item)!;
    fireEvent.click(target, { detail: 0 });
    expect(chosen[called]).toHaveBeenCalledWith(...args);
    expect(screen.queryByRole("menu")).toBeNull();
  });
});
