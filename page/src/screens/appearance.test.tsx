import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invoke } from "../native/bridge";
import { NATIVE_MESSAGE_EVENT } from "../native/nativeMessages";
import type { Appearance } from "../native/settings";
import { elapse } from "../testing/interaction";
import { fakeSettings } from "../testing/settings";
import { peer } from "../testing/peers";
import { App } from "./App";

vi.mock("../native/bridge", async (importOriginal) =>
  (await import("../testing/bridge")).mockedBridge(await importOriginal()),
);

/** What the desktop answers, or how it fails. */
let desktop: () => Promise<unknown>;

async function start(appearance?: Appearance) {
  const settings = fakeSettings({ accounts: [{ apiUrl: "https://mesh.example.com", token: "vmp_t" }], appearance });
  vi.mocked(invoke).mockImplementation((command) => {
    if (command === "desktop_color_scheme") return desktop();
    return Promise.resolve(command === "fetch_peers" ? [peer("p-web", { name: "web" })] : null);
  });
  render(<App settings={settings} />);
  await elapse(0);
  await elapse(0);
  return settings;
}

const theme = () => document.documentElement.getAttribute("data-theme");
const askedDesktop = () => vi.mocked(invoke).mock.calls.filter(([command]) => command === "desktop_color_scheme");
async function tell(detail: unknown) {
  window.dispatchEvent(new CustomEvent(NATIVE_MESSAGE_EVENT, { detail }));
  await elapse(0);
}

function choose(label: string) {
  fireEvent.click(document.querySelector("button.app-title")!);
  fireEvent.click(screen.getByRole("menuitemradio", { name: label }));
}

beforeEach(() => {
  vi.useFakeTimers();
  desktop = () => Promise.resolve("light");
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.mocked(invoke).mockReset();
  document.documentElement.removeAttribute("data-theme");
});

describe("the appearance", () => {
  it("is dark by default, never asks the desktop, and keeps nothing until changed", async () => {
    const settings = await start();
    expect(theme()).toBeNull();
    await tell({ kind: "color-scheme", scheme: "light" });
    expect(theme()).toBeNull();
    choose("Dark");
    await elapse(0);
    expect(askedDesktop()).toEqual([]);
    expect(settings.saveAppearance).not.toHaveBeenCalled();
  });

  it.each([
    { name: "light", answer: () => Promise.resolve("light"), theme: "light" },
    { name: "dark", answer: () => Promise.resolve("dark"), theme: null },
    { name: "a failure", answer: () => Promise.reject("The desktop's colour scheme is not available"), theme: null },
  ])("follows the desktop kept in the settings, which answers $name", async ({ answer, theme: expected }) => {
    desktop = answer;
    await start("follow");
    expect(askedDesktop()).toHaveLength(1);
    expect(theme()).toBe(expected);
  });

  it("follows the desktop's changes while chosen, and keeps each choice", async () => {
    const settings = await start();
    choose("Follow the desktop");
    await elapse(0);
    expect(settings.saveAppearance).toHaveBeenLastCalledWith("follow");
    expect(theme()).toBe("light");

    await tell({ kind: "color-scheme", scheme: "dark" });
    expect(theme()).toBeNull();
    await tell({ kind: "color-scheme", scheme: "light" });
    expect(theme()).toBe("light");
    // A message the page does not know changes nothing.
    await tell({ kind: "color-scheme", scheme: "sepia" });
    expect(theme()).toBe("light");

    choose("Dark");
    await elapse(0);
    expect(settings.saveAppearance).toHaveBeenLastCalledWith("dark");
    expect(theme()).toBeNull();
    await tell({ kind: "color-scheme", scheme: "light" });
    expect(theme()).toBeNull();
  });

  it("still switches accounts from the tray's message", async () => {
    const settings = fakeSettings({
      accounts: [
        { apiUrl: "https://a.example", token: "t1" },
        { apiUrl: "https://b.example", token: "t2" },
      ],
    });
    vi.mocked(invoke).mockImplementation(() => Promise.resolve(null));
    render(<App settings={settings} />);
    await elapse(0);
    await tell({ kind: "switch-account", account: "2" });
    expect(settings.activateAccount).toHaveBeenCalledWith("2");
  });
});
