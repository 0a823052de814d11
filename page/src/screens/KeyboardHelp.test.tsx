import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { KeyboardHelp } from "./KeyboardHelp";
import { KEYBOARD_ROWS } from "./keyboardTable";
import { SEARCH_FILTER_ROWS } from "./searchFilterHelp";

afterEach(cleanup);

function page() {
  render(
    <>
      <input aria-label="Search" />
      <button type="button">Refresh</button>
      <KeyboardHelp />
    </>,
  );
}

const dialog = () => screen.queryByRole("dialog", { name: "Keyboard" });

describe("the keyboard help", () => {
  it.each([
    ["F1 on the page", () => document.body, "F1", true],
    ["F1 in the search field", () => screen.getByRole("textbox"), "F1", true],
    ["? on a button", () => screen.getByRole("button", { name: "Refresh" }), "?", true],
    ["? in the search field: typed there", () => screen.getByRole("textbox"), "?", false],
  ])("%s", (_name, where, key, opens) => {
    page();
    const target = where();
    target.focus();
    fireEvent.keyDown(target, { key, shiftKey: key === "?" });
    expect(dialog() !== null).toBe(opens);
  });

  it("shows every row of the table, its keys as keys, and Escape closes it where the focus was", () => {
    page();
    const refresh = screen.getByRole("button", { name: "Refresh" });
    refresh.focus();
    fireEvent.keyDown(refresh, { key: "F1" });
    const help = dialog()!;
    expect(help.getAttribute("aria-modal")).toBe("true");
    expect(document.activeElement).toBe(help);
    const keys = within(help).getByRole("table", { name: "Keys" });
    expect(keys.querySelectorAll("tbody tr")).toHaveLength(KEYBOARD_ROWS.length);
    expect(within(keys).getByRole("rowheader", { name: "Ctrl+R or F5" })).toBeTruthy();
    expect(within(keys).getByRole("rowheader", { name: "Tab or Enter" })).toBeTruthy();
    // Links read as their text; `code` as a key.
    expect(help.textContent).toContain("(see Peer actions)");
    expect(help.textContent).not.toContain("](#");
    expect([...help.querySelectorAll("kbd")].map((k) => k.textContent)).toContain("ssh HOST");

    fireEvent.keyDown(help, { key: "Escape" });
    expect(dialog()).toBeNull();
    expect(document.activeElement).toBe(refresh);
  });

  it("shows the search filters under the keys, their terms as typed", () => {
    page();
    fireEvent.keyDown(document.body, { key: "F1" });
    const help = dialog()!;
    expect(within(help).getByRole("heading", { name: "Search filters" })).toBeTruthy();
    const filters = within(help).getByRole("table", { name: "Search filters" });
    // After the keys, in the same dialog.
    const keys = within(help).getByRole("table", { name: "Keys" });
    expect(keys.compareDocumentPosition(filters) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    expect(filters.querySelectorAll("tbody tr")).toHaveLength(SEARCH_FILTER_ROWS.length);
    expect(within(filters).getByRole("rowheader", { name: "is:outdated" })).toBeTruthy();
    // A term with a "<" is shown as text, not read as markup.
    expect([...filters.querySelectorAll("kbd")].map((k) => k.textContent)).toContain("version:<0.30");
  });

  it("keeps the screen's keys from the screen underneath while open", () => {
    page();
    const seen: string[] = [];
    const listener = (event: KeyboardEvent) => seen.push(event.key);
    document.addEventListener("keydown", listener);
    fireEvent.keyDown(document.body, { key: "F1" });
    seen.length = 0;
    fireEvent.keyDown(dialog()!, { key: "c" });
    document.removeEventListener("keydown", listener);
    expect(seen).toEqual([]);
  });

  it.each([
    ["the Close button", () => fireEvent.click(screen.getByRole("button", { name: "Close" }))],
    ["a click beside the card", () => fireEvent.click(dialog()!.parentElement!)],
  ])("closes with %s", (_name, close) => {
    page();
    fireEvent.keyDown(document.body, { key: "F1" });
    close();
    expect(dialog()).toBeNull();
  });
});
