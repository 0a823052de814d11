import { render } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { timeOfDay } from "../model/timeOfDay";
import type { TraySummary } from "../model/traySummary";
import type { TrayAccount } from "../model/trayAccounts";
import type { Peer } from "../model/types";
import { call } from "../native/commands";
import { peer } from "../testing/peers";
import { createTraySync, useTrayQuickMenu } from "./trayQuickMenu";

vi.mock("../native/commands", () => ({ call: vi.fn() }));

const web = peer("p1", { name: "web_1", ip: "100.64.0.11", connected: true });
const db = peer("p2", { name: "db", ip: null, connected: false });
const NO_ACCOUNTS: TrayAccount[] = [];

describe("createTraySync", () => {
  const summary = (connected: number): TraySummary => ({ connected, total: 9, favorites: [], asOf: "" });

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
      sent.push(
        command === "update_tray"
          ? { ...args, favorites: JSON.parse(args.favorites), accounts: JSON.parse(args.accounts) }
          : command,
      );
      return Promise.resolve(null);
    }) as typeof call);
  });
  afterEach(() => vi.mocked(call).mockReset());

  function Probe(props: {
    answered: boolean;
    peers: Peer[];
    ids: string[];
    accounts?: TrayAccount[];
    counts?: { connected: number; total: number };
    listFrom?: Date;
  }) {
    useTrayQuickMenu({
      answered: props.answered,
      peers: props.peers,
      favoriteIds: props.ids,
      counts: props.counts ?? null,
      listFrom: props.listFrom ?? null,
      accounts: props.accounts ?? NO_ACCOUNTS,
    });
    return null;
  }

  it("shows the plain menu until an answer for the active account arrives, then follows answers, stars and sign-out", async () => {
    // The tray starts plain: nothing to send.
    const view = render(<Probe answered={false} peers={[]} ids={[]} />);
    view.rerender(<Probe answered={false} peers={[]} ids={["p1"]} />);
    view.rerender(<Probe answered={true} peers={[web, db]} ids={["p1"]} />);
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect(sent[0]).toEqual({
      connected: "1",
      total: "2",
      favorites: [{ name: "web_1", ip: "100.64.0.11", connected: true }],
      accounts: [],
      asOf: "",
    });

    // The same summary again (a new answer with the same peers) is not sent again.
    view.rerender(<Probe answered={true} peers={[web, db]} ids={["p1"]} />);
    view.rerender(<Probe answered={true} peers={[web, db]} ids={["p1", "p2"]} />);
    await vi.waitFor(() => expect(sent).toHaveLength(2));
    expect((sent[1] as { favorites: unknown[] }).favorites).toHaveLength(2);

    view.rerender(<Probe answered={false} peers={[]} ids={["p1", "p2"]} />);
    await vi.waitFor(() => expect(sent[sent.length - 1]).toBe("clear_tray"));
    await Promise.resolve();
    expect(sent).toHaveLength(3);
  });

  it("sends the accounts with the summary, and again when only they change", async () => {
    const work = { id: "1", name: "Work", active: true };
    const home = { id: "2", name: "Home", active: false };
    const view = render(<Probe answered={true} peers={[web]} ids={[]} accounts={[work, home]} />);
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    expect((sent[0] as { accounts: unknown }).accounts).toEqual([work, home]);
    // Equal lists in new arrays are not sent again.
    view.rerender(<Probe answered={true} peers={[web]} ids={[]} accounts={[{ ...work }, { ...home }]} />);
    view.rerender(
      <Probe
        answered={true}
        peers={[web]}
        ids={[]}
        accounts={[
          { ...work, active: false },
          { ...home, active: true },
        ]}
      />,
    );
    await vi.waitFor(() => expect(sent).toHaveLength(2));
    expect((sent[1] as { accounts: TrayAccount[] }).accounts.map((a) => a.active)).toEqual([false, true]);
  });

  it("counts all accounts while their view shows, keeps the account's favourites, and says how old an old list is", async () => {
    const from = new Date(2024, 4, 6, 10, 42, 31);
    const view = render(<Probe answered={true} peers={[web, db]} ids={["p2", "p1"]} />);
    await vi.waitFor(() => expect(sent).toHaveLength(1));
    view.rerender(<Probe answered={true} peers={[web, db]} ids={["p2", "p1"]} counts={{ connected: 27, total: 40 }} />);
    await vi.waitFor(() => expect(sent).toHaveLength(2));
    view.rerender(<Probe answered={true} peers={[web, db]} ids={["p2", "p1"]} listFrom={from} />);
    await vi.waitFor(() => expect(sent).toHaveLength(3));
    const shown = sent.map((s) => {
      const { connected, total, favorites, asOf } = s as Record<string, unknown> & { favorites: { name: string }[] };
      return { connected, total, favorites: favorites.map((f) => f.name), asOf };
    });
    expect(shown).toEqual([
      { connected: "1", total: "2", favorites: ["db", "web_1"], asOf: "" },
      { connected: "27", total: "40", favorites: ["db", "web_1"], asOf: "" },
      { connected: "1", total: "2", favorites: ["db", "web_1"], asOf: timeOfDay(from) },
    ]);
  });
});
