import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Peer } from "../model/types";
import { invoke } from "../native/bridge";
import { elapse, press, settle } from "../testing/interaction";
import { group, peer } from "../testing/peers";
import { fakeSettings } from "../testing/settings";
import { App } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

const ops = group("g-ops", "Ops");
const web = peer("p-web", {
  name: "web",
  connected: true,
  groups: [ops],
  ip: "100.64.0.11",
  dns_label: "web.velmora.test",
});
const db = peer("p-db", { name: "db", groups: [ops], ip: "100.64.0.12" });
const hostile = peer("p-evil", {
  name: "evil\n  ProxyCommand touch /tmp/x",
  connected: true,
  dns_label: "-oProxyCommand=x",
});

const CSV_HEADER =
  "id,name,hostname,ip,ipv6,connected,last_seen,os,dns_label,groups,version,city_name,country_code\r\n";

/** Signed in to one account; every refresh answers `peers`; export_to_file answers `saved`. */
async function start(saved: () => Promise<string | null> = () => Promise.resolve("/home/u/Mesh.csv")) {
  vi.mocked(invoke).mockImplementation((command) => {
    if (command === "fetch_peers") return Promise.resolve([web, db, hostile] satisfies Peer[]);
    if (command === "get_server_name") return Promise.resolve("Mesh");
    if (command === "export_to_file") return saved();
    return Promise.resolve(null);
  });
  render(<App settings={fakeSettings({ accounts: [{ apiUrl: "https://mesh.example.com", token: "vmp_t" }] })} />);
  await settle();
}

function exportCalls(command: string) {
  return vi
    .mocked(invoke)
    .mock.calls.filter(([name]) => name === command)
    .map(([, args]) => args);
}

async function chooseInDialog(form: string, where: string) {
  const dialog = await screen.findByRole("dialog");
  fireEvent.click(screen.getByRole("radio", { name: form }));
  fireEvent.click(screen.getByRole("radio", { name: where }));
  fireEvent.click(screen.getByRole("button", { name: "Export" }));
  expect(dialog.isConnected).toBe(false);
  await settle();
}

const notice = () => document.querySelector(".notice-slot .action-notice");

beforeEach(() => {
  vi.mocked(invoke).mockClear();
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2027, 0, 4, 12, 0));
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("Export", () => {
  it("writes the peers shown, after Connected only and with folded sections, from the account menu to a file", async () => {
    await start();
    fireEvent.click(screen.getByRole("button", { name: "Connected only" }));
    fireEvent.click(screen.getByRole("button", { name: "Collapse all" }));
    fireEvent.click(screen.getByRole("button", { name: /Mesh/ }));
    fireEvent.click(screen.getByRole("menuitem", { name: "Export…" }));
    expect(screen.getByRole("dialog").textContent).toContain("Export the 2 peers shown");
    await chooseInDialog("CSV", "A file…");

    const [args] = exportCalls("export_to_file") as { suggestedName: string; text: string }[];
    expect(args.suggestedName).toBe("Mesh-2027-01-04.csv");
    expect(args.text.startsWith(CSV_HEADER)).toBe(true);
    expect(args.text.split("\r\n").map((row) => row.split(",")[0])).toEqual(["id", "p-web", "p-evil", ""]);
    expect(notice()?.textContent).toBe("Exported 2 peers");
    expect(notice()?.classList.contains("done")).toBe(true);
  });

  it("opens with Ctrl+E, and counts what ssh_config leaves out", async () => {
    await start();
    press("e", { ctrlKey: true });
    await chooseInDialog("ssh_config", "The clipboard");

    const [{ text }] = exportCalls("clipboard:write_text") as { text: string }[];
    expect(text).not.toContain("ProxyCommand");
    expect(text).toContain("Host web.velmora.test\n  HostName web.velmora.test\n");
    expect(text).toContain("Host 100.64.0.12\n");
    expect(notice()?.textContent).toBe(
      "Exported 2 peers to the clipboard; 1 left out: its name or host is not one plain word",
    );
  });

  it("offers ssh_config as a file of its own under ~/.ssh", async () => {
    await start();
    press("e", { ctrlKey: true });
    await chooseInDialog("ssh_config", "A file…");
    expect(exportCalls("export_to_file")).toMatchObject([{ suggestedName: "~/.ssh/velmora-Mesh.conf" }]);
  });

  it("says nothing when the save dialog is cancelled, and why when the file could not be written", async () => {
    let answer: () => Promise<string | null> = () => Promise.resolve(null);
    await start(() => answer());
    press("e", { ctrlKey: true });
    await chooseInDialog("JSON", "A file…");
    expect(notice()).toBeNull();

    answer = () => Promise.reject(new Error("Could not write /x.json: Permission denied"));
    press("e", { ctrlKey: true });
    await chooseInDialog("JSON", "A file…");
    expect(notice()?.textContent).toBe("Export failed: Could not write /x.json: Permission denied");
    expect(notice()?.classList.contains("error")).toBe(true);
  });

  it("Escape closes the dialog without exporting", async () => {
    await start();
    press("e", { ctrlKey: true });
    const dialog = screen.getByRole("dialog");
    press("Escape");
    await elapse(0);
    expect(dialog.isConnected).toBe(false);
    expect(exportCalls("export_to_file")).toEqual([]);
    expect(exportCalls("clipboard:write_text")).toEqual([]);
  });
});
