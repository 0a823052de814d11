import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import type { AppAbout } from "../native/commands";
import { AboutDialog } from "./AboutDialog";

afterEach(cleanup);

const about: AppAbout = {
  version: "0.1.0",
  license: "MIT",
  homepage: "https://velmora.io/clients",
  settings: "/home/u/.local/share/com.quendal.velmora-clients/settings.json",
  keptLists: "/home/u/.cache/com.quendal.velmora-clients",
};

/** The facts as the card lists them: each term with its value. */
function facts(): string[][] {
  return [...document.querySelectorAll(".about-facts dt")].map((term) => [
    term.textContent ?? "",
    term.nextElementSibling?.textContent ?? "",
  ]);
}

describe("About", () => {
  it("names the app and lists the version, the licence, the home page and where the files are", async () => {
    render(<AboutDialog load={() => Promise.resolve(about)} onClose={() => undefined} />);
    expect(screen.getByRole("dialog", { name: "About Velmora Clients" })).toBeTruthy();
    await act(() => Promise.resolve());
    expect(facts()).toEqual([
      ["Version", "0.1.0"],
      ["Licence", "MIT"],
      ["Home page", "https://velmora.io/clients"],
      ["Settings", about.settings],
      ["Kept lists", about.keptLists],
    ]);
  });

  it("shows a path as text, whatever it holds", async () => {
    const odd = { ...about, settings: "/home/<b>x</b>/settings.json" };
    render(<AboutDialog load={() => Promise.resolve(odd)} onClose={() => undefined} />);
    await act(() => Promise.resolve());
    expect(facts()[3]).toEqual(["Settings", "/home/<b>x</b>/settings.json"]);
    expect(document.querySelector(".about-facts b")).toBeNull();
  });

  it("says why when the details cannot be read", async () => {
    render(<AboutDialog load={() => Promise.reject("no data directory")} onClose={() => undefined} />);
    await act(() => Promise.resolve());
    expect(screen.getByRole("alert").textContent).toBe("Could not read the app's details: no data directory");
  });

  it("closes on Escape", () => {
    let closed = 0;
    render(<AboutDialog load={() => new Promise(() => undefined)} onClose={() => closed++} />);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(closed).toBe(1);
  });
});
