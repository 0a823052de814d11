import { render } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TraySummary } from "../model/traySummary";
import type { Credentials, Peer } from "../model/types";
import { call } from "../native/commands";
import { peer } from "../testing/peers";
import { createTraySync, useTrayQuickMenu } from "./trayQuickMenu";

vi.mock("../native/commands", () => ({ call: vi.fn() }));

const web = peer("p1", { name: "web_1", ip: "100.64.0.11", connected: true });
const db = peer("p2", { name: "db", ip: null, connected: false });

describe("createTraySync", () => {
  const summary = (connected: number): TraySummary => ({ connected, total: 9, favorites: [] });

  it("sends one at a time and, of those that waited, only the latest", async () => {
    const answers: (() => void)[] = [];
    const sent: (TraySummary | null)[] = [];
    const sync = createTraySync((s) => {
      sent.push(s);
      return new Promise<void>((resolve) => answers.push(resolve));
    });
    sync.show(null);
    sync.show(summary(1));
    sync.show(summary(2));
    sync.show(null);
    sync.show(summary(3));
    expect(sent).toEqual([summary(1)]);
    answers[0]();
    await vi.waitFor(() => expect(sent).toEqual([summary(1), summary(3)]));
    answers[1]();
    await Promise.resolve();
    expect(sent).toHaveLength(2);
  });

  it("goes on after a failure", async () => {
    const sent: (TraySummary | null)[] = [];
    let fail = true;
    const sync = createTraySync((s) => {
      sent.push(s);
      return fail ? ((fail = false), Promise.reject("no tray")) : Promise.resolve();
    });
    sync.show(summary(1));
    sync.show(summary(2));
    await vi.waitFor(() => expect(sent).toEqual([summary(1), summary(2)]));
  });
});

describe("useTrayQuickMenu", () => {
  const sent: unknown[] = [];
  beforeEach(() => {
    sent.length = 0;
    vi.mocked(call).mockImplementation(((command: string, args: Record<string, string>) => {
      sent.push(command === "update_tray" ? { ...args, favorites: JSON.parse(args.favorites) } : command);
      return Promise.resolve(null);
    }) as typeof call);
  });
  afterEach(() => vi.mocked(call).mockReset());

  function Probe(props: { credentials: Credentials | null; answeredAt: Date | null; peers: Peer[]; ids: string[] }) {
    useTrayQuickMenu(props.credentials, props.answeredAt, props.peers, props.ids);
    return null;
  }

  it("shows the plain menu until an answer for the sign-in arrives, then follows answers, stars and sign-out", async () => {
    const first = { apiUrl: "https://a", token: "t" };
    const second = { apiUrl: "https://a", token: "t" };
    const earlier = new Date(1);
    // The tray starts plain: nothing to send.
    const view = render(<Probe credentials={null} answeredAt={earlier} peers={[]} ids={[]} />);

    // Signed in, but the time shown is still the last sign-in's.
    view.rerender(<Probe credentials={first} answeredAt={earlier} peers={[]} ids={["p1"]} />);
    const answered = new Date(2);
    view.rerender(<Probe credentials={first} answeredAt={answered} peers={[web, db]} ids={["p1"]} />);
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({
      connected: "1",
      total: "2",
      favorites: [{ name: "web_1", ip: "100.64.0.11", connected: true }],
    });

    // The same summary again (a new answer with the same peers) is not sent again.
    view.rerender(<Probe credentials={first} answeredAt={new Date(3)} peers={[web, db]} ids={["p1"]} />);
    view.rerender(<Probe credentials={first} answeredAt={new Date(3)} peers={[web, db]} ids={["p1", "p2"]} />);
    await vi.waitFor(() => expect(sent).toHaveLength(2));
    expect((sent[1] as { favorites: unknown[] }).favorites).toHaveLength(2);

    view.rerender(<Probe credentials={null} answeredAt={new Date(3)} peers={[]} ids={["p1", "p2"]} />);
    await vi.waitFor(() => expect(sent[sent.length - 1]).toBe("clear_tray"));
    // A new sign-in waits for its own first answer.
    view.rerender(<Probe credentials={second} answeredAt={new Date(3)} peers={[]} ids={["p1", "p2"]} />);
    await Promise.resolve();
    expect(sent).toHaveLength(3);
  });
});
