import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Peer } from "../model/types";
import { invoke } from "../native/bridge";
import { type TerminalFound, TerminalFoundContext } from "../state/terminal";
import { copyingWithFakeTimers, elapse, recordingConsoleErrors } from "../testing/interaction";
import { listProps, rowNamed } from "../testing/list";
import { peer, section } from "../testing/peers";
import { NOTICE_MS, NoticeSlotContext } from "./ActionNotice";
import { peerActions } from "./peerActions";
import { SectionList } from "./SectionList";

vi.mock("../native/bridge", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../native/bridge")>()),
  invoke: vi.fn(),
}));
const invokeMock = vi.mocked(invoke);

const HOSTILE = "-oProxyCommand=touch /tmp/x";
/** A text from outside as a reason quotes it: isolated. */
const quoted = (text: string) => `\u2068${text}\u2069`;

const web = peer("p-web", { name: "web-1", dns_label: "web-1.velmora.test", ip: "100.64.0.11" });
const bare = peer("p-bare", { name: "bare", ip: "100.64.0.12" });
const hostile = peer("p-hostile", { name: "hostile", dns_label: HOSTILE, ip: "100.64.0.13" });
const lost = peer("p-lost", { name: "lost" });

describe("peerActions", () => {
  const SSH = "Open SSH in a terminal";
  it.each<{ name: string; subject: Peer; terminal: TerminalFound; open: Record<string, string | null> }>([
    {
      name: "a DNS label: every action reaches it",
      subject: web,
      terminal: true,
      open: { "Copy SSH command": null, [SSH]: null, "Open in browser": null },
    },
    {
      name: "a disconnected peer keeps its actions",
      subject: { ...web, connected: false },
      terminal: true,
      open: { "Copy SSH command": null, [SSH]: null, "Open in browser": null },
    },
    {
      name: "no terminal closes the terminal's action alone",
      subject: web,
      terminal: false,
      open: { "Copy SSH command": null, [SSH]: "No terminal found", "Open in browser": null },
    },
    {
      name: "a terminal not known yet leaves the action open",
      subject: web,
      terminal: null,
      open: { "Copy SSH command": null, [SSH]: null, "Open in browser": null },
    },
    {
      name: "a hostile label closes all three, quoting it, and no terminal does not hide why",
      subject: hostile,
      terminal: false,
      open: Object.fromEntries(
        ["Copy SSH command", SSH, "Open in browser"].map((label) => [
          label,
          `The peer's DNS name starts with '-': ${quoted(HOSTILE)}`,
        ]),
      ),
    },
    {
      name: "a label's line break and direction control are not shown as such",
      subject: peer("p-odd", { dns_label: "web\u202e\n1", ip: "100.64.0.14" }),
      terminal: true,
      open: Object.fromEntries(
        ["Copy SSH command", SSH, "Open in browser"].map((label) => [
          label,
          `The peer's DNS name holds characters other than letters, digits, '-' and '.': ${quoted("web 1")}`,
        ]),
      ),
    },
    {
      name: "neither label nor address",
      subject: lost,
      terminal: true,
      open: {
        "Copy SSH command": "The peer has no address",
        [SSH]: "The peer has no address",
        "Open in browser": "The peer has no address",
      },
    },
  ])("$name", ({ subject, terminal, open }) => {
    const actions = peerActions(subject, terminal);
    expect(Object.fromEntries(actions.map((action) => [action.label, action.reason]))).toEqual(open);
    for (const action of actions) expect(action.host === null).toBe(action.reason !== null);
  });

  it("a long hostile label is cut in the reason", () => {
    const [copy] = peerActions(peer("p-long", { dns_label: "-" + "a".repeat(300) }), true);
    expect(Array.from(copy.reason!).length).toBeLessThan(140);
    expect(copy.reason!.endsWith("…\u2069")).toBe(true);
  });
});

describe("peer actions in the list", () => {
  const consoleError = recordingConsoleErrors();

  copyingWithFakeTimers(invokeMock);
  afterEach(() => {
    cleanup();
  });

  function renderList(terminal: TerminalFound = true) {
    render(
      <TerminalFoundContext.Provider value={terminal}>
        <SectionList {...listProps({ sections: [section("g-ops", "Ops", [web, bare, hostile, lost])] })} />
      </TerminalFoundContext.Provider>,
    );
  }

  /** The list in its scrolling area, as the main screen holds it, with the notice's region below. */
  function renderInScreen() {
    const slot = { current: null as HTMLDivElement | null };
    render(
      <div>
        <main>
          <NoticeSlotContext.Provider value={slot}>
            <SectionList {...listProps({ sections: [section("g-ops", "Ops", [web])] })} />
          </NoticeSlotContext.Provider>
        </main>
        <div ref={(element) => (slot.current = element)} data-testid="slot" />
      </div>,
    );
  }

  const menu = () => screen.queryByRole("menu");
  const item = (label: string) => within(menu()!).getByRole("menuitem", { name: label }) as HTMLButtonElement;
  const notice = () => screen.queryByRole("status")?.textContent ?? null;
  const openMenu = (name: string) => fireEvent.contextMenu(rowNamed(name));
  const pressOn = (name: string, key: string) => {
    rowNamed(name).focus();
    return !fireEvent.keyDown(rowNamed(name), { key });
  };

  const TAKEN = [
    { label: "Copy SSH command", key: "h", call: ["clipboard:write_text", { text: "ssh web-1.velmora.test" }] },
    { label: "Open SSH in a terminal", key: "t", call: ["open_ssh_in_terminal", { host: "web-1.velmora.test" }] },
    { label: "Open in browser", key: "b", call: ["open_in_browser", { host: "web-1.velmora.test" }] },
  ];

  it.each(TAKEN)("$label from the menu: $call.0, and the focus back on the row", async ({ label, call }) => {
    renderList();
    openMenu("web-1");
    fireEvent.click(item(label));
    await elapse(0);
    expect(invokeMock.mock.calls).toEqual([call]);
    expect(menu()).toBeNull();
    expect(document.activeElement).toBe(rowNamed("web-1"));
    expect(notice()).toBeNull();
  });

  it.each(TAKEN)("$key on a focused row: $call.0", async ({ key, call }) => {
    renderList();
    expect(pressOn("web-1", key)).toBe(true);
    await elapse(0);
    expect(invokeMock.mock.calls).toEqual([call]);
  });

  it.each([
    {
      name: "a peer without a label",
      subject: "bare",
      key: "T",
      call: ["open_ssh_in_terminal", { host: "100.64.0.12" }],
    },
    { name: "Caps Lock", subject: "web-1", key: "B", call: ["open_in_browser", { host: "web-1.velmora.test" }] },
  ])("$name: $key reaches $call.1.host", async ({ subject, key, call }) => {
    renderList();
    pressOn(subject, key);
    await elapse(0);
    expect(invokeMock.mock.calls).toEqual([call]);
  });

  it("a hostile label's actions are closed, say why, and are skipped by the arrows", () => {
    renderList();
    rowNamed("hostile").focus();
    fireEvent.keyDown(rowNamed("hostile"), { key: "ContextMenu" });
    const reason = `The peer's DNS name starts with '-': ${quoted(HOSTILE)}`;
    for (const label of ["Copy SSH command", "Open SSH in a terminal", "Open in browser"]) {
      const button = item(label);
      expect(button.disabled).toBe(true);
      expect(button.textContent).toBe(label + reason);
      expect(document.getElementById(button.getAttribute("aria-describedby")!)!.textContent).toBe(reason);
    }
    expect(document.activeElement).toBe(item("Copy IPv4"));
    fireEvent.keyDown(document.activeElement!, { key: "End" });
    expect(document.activeElement).toBe(item("Copy DNS name"));
  });

  it.each(["h", "t", "b"])("%s on a hostile label's row calls nothing", async (key) => {
    renderList();
    pressOn("hostile", key);
    pressOn("lost", key);
    await elapse(0);
    expect(invokeMock).not.toHaveBeenCalled();
  });

  it("without a terminal the item says so and t calls nothing; the others still work", async () => {
    renderList(false);
    openMenu("web-1");
    expect(item("Open SSH in a terminal").disabled).toBe(true);
    expect(item("Open SSH in a terminal").textContent).toBe("Open SSH in a terminalNo terminal found");
    expect(item("Open in browser").disabled).toBe(false);
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    pressOn("web-1", "t");
    pressOn("web-1", "b");
    await elapse(0);
    expect(invokeMock.mock.calls).toEqual([["open_in_browser", { host: "web-1.velmora.test" }]]);
  });

  it("a refusal from the native side is shown on one line for a while, and the next action clears it", async () => {
    invokeMock.mockRejectedValue("Could not start /usr/bin/xterm:\nFailed to execute child process");
    renderList();
    pressOn("web-1", "t");
    await elapse(0);
    expect(notice()).toBe(
      "Could not open SSH in a terminal: Could not start /usr/bin/xterm: Failed to execute child process",
    );
    expect(consoleError()).toHaveBeenCalledOnce();

    invokeMock.mockResolvedValue(null);
    pressOn("web-1", "b");
    expect(notice()).toBeNull();

    invokeMock.mockRejectedValue(new Error("Could not open http://web-1.velmora.test/: no handler"));
    openMenu("web-1");
    fireEvent.click(item("Open in browser"));
    await elapse(0);
    expect(notice()).toBe("Could not open in a browser: Could not open http://web-1.velmora.test/: no handler");
    await elapse(NOTICE_MS);
    expect(notice()).toBeNull();
  });

  it("in the screen the notice is drawn in its region below the list, its whole text as its title", async () => {
    const text = "Could not open http://web-1.velmora.test/: no handler";
    invokeMock.mockRejectedValue(text);
    renderInScreen();
    pressOn("web-1", "b");
    await elapse(0);
    const shown = screen.getByRole("status");
    expect(shown.parentElement).toBe(screen.getByTestId("slot"));
    expect(shown.closest("main")).toBeNull();
    expect(shown.title).toBe(`Could not open in a browser: ${text}`);
    await elapse(NOTICE_MS);
    expect(screen.getByTestId("slot").childElementCount).toBe(0);
  });

  it("a long refusal is cut", async () => {
    invokeMock.mockRejectedValue("x".repeat(5000));
    renderList();
    pressOn("web-1", "b");
    await elapse(0);
    expect(notice()!.length).toBeLessThan(300);
  });
});
