import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../native/bridge";
import { copyingWithFakeTimers, elapse, recordingConsoleErrors } from "../testing/interaction";
import { listProps, rowNamed } from "../testing/list";
import { peer, section } from "../testing/peers";
import { copyMenuItems } from "./CopyMenu";
import { COPY_FEEDBACK_MS } from "./PeerRow";
import { SectionList } from "./SectionList";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));
const invokeMock = vi.mocked(invoke);

const full = peer("p-full", {
  name: "anna-laptop",
  ip: "100.92.0.10",
  ipv6: "fd00:9b1::1",
  dns_label: "anna-laptop.mesh.example",
  hostname: "anna",
});
const sparse = peer("p-sparse", { name: "kiosk", ip: null, ipv6: "", dns_label: "kiosk.mesh.example", hostname: null });

describe("copyMenuItems", () => {
  it.each([
    {
      name: "every field set",
      subject: full,
      items: [
        ["Copy IPv4", "100.92.0.10"],
        ["Copy IPv6", "fd00:9b1::1"],
        ["Copy DNS name", "anna-laptop.mesh.example"],
        ["Copy host name", "anna"],
      ],
    },
    {
      name: "null and empty fields give disabled items",
      subject: sparse,
      items: [
        ["Copy IPv4", null],
        ["Copy IPv6", null],
        ["Copy DNS name", "kiosk.mesh.example"],
        ["Copy host name", null],
      ],
    },
  ])("$name", ({ subject, items }) => {
    expect(copyMenuItems(subject).map((item) => [item.label, item.text])).toEqual(items);
  });
});

describe("the copy menu on a row", () => {
  const consoleError = recordingConsoleErrors();

  copyingWithFakeTimers(invokeMock);

  afterEach(() => {
    cleanup();
    delete (navigator as { clipboard?: unknown }).clipboard;
  });

  function renderList() {
    render(<SectionList {...listProps({ sections: [section("g-ops", "Ops", [full, sparse])] })} />);
  }

  const row = (name: string) => rowNamed(name);
  const menu = () => screen.queryByRole("menu");
  const item = (label: string) => within(menu()!).getByRole("menuitem", { name: label }) as HTMLButtonElement;
  const checkMarkIn = (name: string) => within(row(name)).queryByRole("button", { name: /^Copied from / }) !== null;

  it("a right click on a row opens it in place of the webview's menu, items without a value disabled", () => {
    renderList();
    const notCancelled = fireEvent.contextMenu(row("kiosk").querySelector(".peer-text")!, { clientX: 40, clientY: 60 });
    expect(notCancelled).toBe(false);
    const items = within(menu()!).getAllByRole("menuitem") as HTMLButtonElement[];
    expect(items.map((button) => [button.textContent, button.disabled])).toEqual([
      ["Copy IPv4", true],
      ["Copy IPv6", true],
      ["Copy DNS name", false],
      ["Copy host name", true],
      ["Copy SSH command", false],
      ["Open SSH in a terminal", false],
      ["Open in browser", false],
    ]);
    expect(menu()!.style.left).toBe("40px");
    expect(menu()!.style.top).toBe("60px");
    expect(document.activeElement).toBe(item("Copy DNS name"));
  });

  it("a right click outside the rows leaves the webview's menu alone", () => {
    renderList();
    expect(fireEvent.contextMenu(screen.getByText("Ops"))).toBe(true);
    expect(menu()).toBeNull();
  });

  it.each([
    { label: "Copy IPv4", text: "100.92.0.10" },
    { label: "Copy IPv6", text: "fd00:9b1::1" },
    { label: "Copy DNS name", text: "anna-laptop.mesh.example" },
    { label: "Copy host name", text: "anna" },
  ])("$label copies $text with the row's check mark, then the menu is gone", async ({ label, text }) => {
    renderList();
    fireEvent.contextMenu(row("anna-laptop"));
    fireEvent.click(item(label));
    await elapse(0);
    expect(invokeMock.mock.calls).toEqual([["clipboard:write_text", { text }]]);
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(row("anna-laptop"));
    expect(checkMarkIn("anna-laptop")).toBe(true);
    expect(checkMarkIn("kiosk")).toBe(false);
    await elapse(COPY_FEEDBACK_MS);
    expect(checkMarkIn("anna-laptop")).toBe(false);
  });

  it("takes the copy button's way to the clipboard: the facility, then the webview's fallback", async () => {
    invokeMock.mockRejectedValue("no clipboard owner");
    const writeText = vi.fn(() => Promise.reject(new Error("denied")));
    Object.defineProperty(navigator, "clipboard", { value: { writeText }, configurable: true });
    renderList();
    fireEvent.contextMenu(row("kiosk"));
    fireEvent.click(item("Copy DNS name"));
    await elapse(0);
    expect(writeText).toHaveBeenCalledWith("kiosk.mesh.example");
    expect(consoleError().mock.calls).toEqual([
      ["clipboard write failed", "no clipboard owner"],
      ["clipboard fallback failed", new Error("denied")],
    ]);
    expect(checkMarkIn("kiosk")).toBe(false);
  });

  it.each([
    { name: "Shift+F10", key: { key: "F10", shiftKey: true } },
    { name: "the menu key", key: { key: "ContextMenu" } },
  ])("$name on a focused row opens it; the arrows walk the enabled items; Escape goes back to the row", ({ key }) => {
    renderList();
    row("anna-laptop").focus();
    expect(fireEvent.keyDown(row("anna-laptop"), key)).toBe(false);
    expect(document.activeElement).toBe(item("Copy IPv4"));

    const walk = (k: string) => {
      fireEvent.keyDown(document.activeElement!, { key: k });
      return document.activeElement!.textContent;
    };
    expect(
      ["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowUp", "End", "ArrowDown", "ArrowUp", "Home"].map(walk),
    ).toEqual([
      "Copy IPv6",
      "Copy DNS name",
      "Copy host name",
      "Copy SSH command",
      "Copy host name",
      "Open in browser",
      "Copy IPv4",
      "Open in browser",
      "Copy IPv4",
    ]);

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(row("anna-laptop"));
  });

  it("the arrows skip disabled items", () => {
    renderList();
    row("kiosk").focus();
    fireEvent.keyDown(row("kiosk"), { key: "ContextMenu" });
    expect(document.activeElement).toBe(item("Copy DNS name"));
    const walk = (k: string) => {
      fireEvent.keyDown(document.activeElement!, { key: k });
      return document.activeElement!.textContent;
    };
    expect(["ArrowDown", "ArrowDown", "ArrowDown", "ArrowDown", "ArrowUp"].map(walk)).toEqual([
      "Copy SSH command",
      "Open SSH in a terminal",
      "Open in browser",
      "Copy DNS name",
      "Open in browser",
    ]);
  });

  it("a press elsewhere closes it and leaves the focus where the press put it", () => {
    renderList();
    fireEvent.contextMenu(row("anna-laptop"));
    fireEvent.mouseDown(item("Copy IPv6"));
    expect(menu()).not.toBeNull();
    fireEvent.mouseDown(screen.getByText("Ops"));
    expect(menu()).toBeNull();
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it("a scroll closes it", () => {
    renderList();
    fireEvent.contextMenu(row("anna-laptop"));
    fireEvent.scroll(document.body);
    expect(menu()).toBeNull();
  });

  it("a right click on another row moves it there", () => {
    renderList();
    fireEvent.contextMenu(row("anna-laptop"));
    fireEvent.mouseDown(row("kiosk"));
    fireEvent.contextMenu(row("kiosk"));
    expect(item("Copy IPv4").disabled).toBe(true);
    expect(screen.getAllByRole("menu")).toHaveLength(1);
  });
});
