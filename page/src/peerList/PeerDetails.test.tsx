import { act, fireEvent, render, screen, within } from "@testing-library/preact";
import { describe, expect, it, vi } from "vitest";
import { createManualClock } from "../model/clock";
import type { Peer } from "../model/types";
import { ClockContext } from "../state/clockContext";
import { type TerminalFound, TerminalFoundContext } from "../state/terminal";
import { elapse, fakeTimersAt } from "../testing/interaction";
import { listProps, rowNamed } from "../testing/list";
import { peer, section } from "../testing/peers";
import { detailLines, HOVER_DELAY_MS } from "./PeerDetails";
import { SectionList } from "./SectionList";

vi.mock("../native/bridge", () => ({ invoke: vi.fn() }));

const NOW = Date.parse("2024-05-09T16:03:52.579Z");

const anna = peer("p-anna", {
  name: "anna-laptop",
  hostname: "anna-laptop",
  dns_label: "anna-laptop.mesh.example",
  ip: "100.92.0.10",
  ipv6: "fd00:9b1::1",
  version: "0.28.3",
  last_seen: "2024-05-09T13:03:52.579Z",
  city_name: "Lisbon",
  country_code: "PT",
});
const kiosk = peer("p-kiosk", { name: "kiosk", ip: "", dns_label: "kiosk.mesh.example", last_seen: "last week" });

describe("detailLines", () => {
  it.each([
    {
      name: "every field, with a recent last-seen time as its age",
      subject: anna,
      lines: [
        ["Host name", "anna-laptop"],
        ["DNS name", "anna-laptop.mesh.example"],
        ["IPv4", "100.92.0.10"],
        ["IPv6", "fd00:9b1::1"],
        ["Agent", "0.28.3"],
        ["Last seen", "3 hours ago"],
        ["City", "Lisbon"],
        ["Country", "PT"],
      ],
    },
    {
      name: "an older last-seen time as date and time in the locale and time zone, with its age",
      subject: peer("p-old", { last_seen: "2022-05-09T08:56:08.838Z" }),
      lines: [["Last seen", "9 May 2022, 10:56 · 2 years ago"]],
    },
    {
      name: "null and empty fields are left out; a last-seen text that is no time stays as sent",
      subject: kiosk,
      lines: [
        ["DNS name", "kiosk.mesh.example"],
        ["Last seen", "last week"],
      ],
    },
    { name: "nothing known", subject: peer("p-bare"), lines: [] },
  ])("$name", ({ subject, lines }) => {
    const place = { locale: "en-GB", timeZone: "Europe/Berlin" };
    expect(detailLines(subject, NOW, place).map((line) => [line.label, line.value])).toEqual(lines);
  });

  it.each([
    { version: "0.28.1", newest: [0, 30, 2], agent: "0.28.1 · newest here 0.30.2" },
    { version: "0.30.2", newest: [0, 30, 2], agent: "0.30.2" },
    { version: "0.28.1", newest: null, agent: "0.28.1" },
  ])("an agent $version with the account's newest $newest reads $agent", ({ version, newest, agent }) => {
    const lines = detailLines(peer("p", { version }), NOW, undefined, newest);
    expect(lines).toEqual([{ label: "Agent", value: agent }]);
  });
});

describe("the details card in the list", () => {
  fakeTimersAt(NOW);

  const list = (peers: Peer[]) => <SectionList {...listProps({ sections: [section("g-ops", "Ops", peers)] })} />;
  const renderList = () => render(list([anna, kiosk]));

  const row = (name: string) => rowNamed(name);
  const text = (name: string) => row(name).querySelector<HTMLElement>(".peer-text")!;
  const card = () => screen.queryByRole("tooltip");

  it("appears at once when a row takes the focus, and goes when it loses it", async () => {
    renderList();
    act(() => row("anna-laptop").focus());
    const shown = card()!;
    expect(shown.querySelector(".peer-details-name")!.textContent).toBe("anna-laptop");
    const lines = [...shown.querySelectorAll("dt")].map((dt) => `${dt.textContent}: ${dt.nextSibling?.textContent}`);
    expect(lines).toContain("Last seen: 3 hours ago");

    act(() => row("kiosk").focus());
    expect(within(card()!).getByText("kiosk.mesh.example")).toBeTruthy();
    expect(within(card()!).queryByText("anna-laptop.mesh.example")).toBeNull();

    act(() => within(row("kiosk")).getByRole("button", { name: "Favorite kiosk" }).focus());
    expect(card()).toBeNull();
  });

  it("dates the last-seen time by the page's clock, not the computer's", () => {
    const clock = createManualClock(NOW + 2 * 24 * 60 * 60 * 1000);
    render(<ClockContext.Provider value={clock}>{list([anna])}</ClockContext.Provider>);
    act(() => row("anna-laptop").focus());
    expect(within(card()!).getByText(/2 days ago$/)).toBeTruthy();
  });

  it("appears after the pointer rests on a row's name and address, and goes when it leaves", async () => {
    renderList();
    fireEvent.mouseOver(text("anna-laptop").firstElementChild!);
    await elapse(HOVER_DELAY_MS - 1);
    expect(card()).toBeNull();
    await elapse(1);
    expect(card()).not.toBeNull();

    // From the name to the address line is still the same row.
    const [name, address] = text("anna-laptop").children;
    fireEvent.mouseOut(name, { relatedTarget: address });
    fireEvent.mouseOver(address);
    await elapse(0);
    expect(card()).not.toBeNull();

    fireEvent.mouseOut(text("anna-laptop").lastElementChild!, { relatedTarget: row("kiosk") });
    await elapse(0);
    expect(card()).toBeNull();
  });

  it("a pointer that moves on before the delay shows nothing", async () => {
    renderList();
    fireEvent.mouseOver(text("anna-laptop"));
    await elapse(HOVER_DELAY_MS / 2);
    fireEvent.mouseOut(text("anna-laptop"), { relatedTarget: document.body });
    await elapse(HOVER_DELAY_MS);
    expect(card()).toBeNull();
  });

  it("rows that a scroll brings under a resting pointer stay quiet until the pointer moves", async () => {
    renderList();
    const still = { clientX: 50, clientY: 120 };
    fireEvent.mouseOver(text("anna-laptop"), still);
    await elapse(HOVER_DELAY_MS);
    expect(within(card()!).getByText("anna-laptop.mesh.example")).toBeTruthy();

    fireEvent.scroll(document.body);
    fireEvent.mouseOut(text("anna-laptop"), { ...still, relatedTarget: text("kiosk") });
    fireEvent.mouseOver(text("kiosk"), still);
    fireEvent.mouseMove(text("kiosk"), still);
    await elapse(HOVER_DELAY_MS);
    expect(card()).toBeNull();

    fireEvent.mouseMove(text("kiosk"), { clientX: 52, clientY: 120 });
    await elapse(HOVER_DELAY_MS);
    expect(within(card()!).getByText("kiosk.mesh.example")).toBeTruthy();
  });

  it("the star and copy buttons do not bring it up", async () => {
    renderList();
    fireEvent.mouseOver(within(row("anna-laptop")).getByRole("button", { name: "Favorite anna-laptop" }));
    await elapse(HOVER_DELAY_MS);
    expect(card()).toBeNull();
  });

  describe("on a scroll", () => {
    /** Puts the element at the given height on the screen. */
    function place(element: Element, top: number, height: number) {
      const rect = { top, bottom: top + height, left: 10, right: 300, width: 290, height, x: 10, y: top };
      vi.spyOn(element, "getBoundingClientRect").mockReturnValue({ ...rect, toJSON: () => rect });
    }

    it("a card shown for the pointer goes", async () => {
      const { container } = renderList();
      fireEvent.mouseOver(text("anna-laptop"));
      await elapse(HOVER_DELAY_MS);
      place(container, 0, 500);
      place(row("anna-laptop"), 100, 40);
      fireEvent.scroll(container);
      await elapse(0);
      expect(card()).toBeNull();
    });

    it("a card shown for the focus follows its row while the row is in sight, then goes", async () => {
      const { container } = renderList();
      place(container, 0, 500);
      act(() => row("anna-laptop").focus());
      expect(card()).not.toBeNull();

      // Focusing a row out of sight scrolls the list to it.
      place(row("anna-laptop"), 300, 40);
      place(text("anna-laptop"), 305, 30);
      fireEvent.scroll(container);
      await elapse(0);
      expect(card()!.style.top).toBe("339px");

      place(row("anna-laptop"), 500, 40);
      fireEvent.scroll(container);
      await elapse(0);
      expect(card()).toBeNull();
    });
  });

  it.each<{ name: string; subject: Peer; terminal: TerminalFound; lines: [string, boolean][] }>([
    {
      name: "every action open, with its key",
      subject: anna,
      terminal: true,
      lines: [
        ["hCopy SSH command", false],
        ["tOpen SSH in a terminal", false],
        ["bOpen in browser", false],
      ],
    },
    {
      name: "no terminal",
      subject: anna,
      terminal: false,
      lines: [
        ["hCopy SSH command", false],
        ["tOpen SSH in a terminal — No terminal found", true],
        ["bOpen in browser", false],
      ],
    },
    {
      name: "a hostile label: all closed, the label quoted on one line",
      subject: peer("p-hostile", { name: "hostile", dns_label: "-oProxyCommand=touch\n/tmp/x", ip: "100.92.0.13" }),
      terminal: true,
      lines: ["hCopy SSH command", "tOpen SSH in a terminal", "bOpen in browser"].map((label) => [
        `${label} — The peer's DNS name starts with '-': \u2068-oProxyCommand=touch /tmp/x\u2069`,
        true,
      ]),
    },
  ])("lists the peer actions: $name", ({ subject, terminal, lines }) => {
    render(<TerminalFoundContext.Provider value={terminal}>{list([subject])}</TerminalFoundContext.Provider>);
    act(() => row(subject.name).focus());
    const items = [...card()!.querySelectorAll(".peer-details-actions li")];
    expect(items.map((li) => [li.textContent, li.classList.contains("closed")])).toEqual(lines);
  });

  it("goes with its row when the list no longer holds it", async () => {
    const { rerender } = renderList();
    fireEvent.mouseOver(text("kiosk"));
    await elapse(HOVER_DELAY_MS);
    expect(card()).not.toBeNull();
    rerender(list([anna]));
    await elapse(0);
    expect(card()).toBeNull();
  });
});
