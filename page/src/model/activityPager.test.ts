import { describe, expect, it } from "vitest";
import { type ActivityPager, createActivityPager, type FetchEvents, type PagedEvent } from "./activityPager";

const ev = (name: string, at: number): PagedEvent => ({ kind: "disconnected", id: `p-${name}`, name, at });

/** A native side over fixed events per account, answering as history_events does. */
function nativeOver(byAccount: Record<string, PagedEvent[]>, historySince: Record<string, number> = {}) {
  const calls: string[] = [];
  const fetch: FetchEvents = async (place, before, limit, name) => {
    calls.push(`${place.account}<${before ?? "now"}`);
    const events = (byAccount[place.account] ?? [])
      .filter((e) => (before === null || e.at < before) && e.name.toLowerCase().includes(name.toLowerCase()))
      .sort((a, b) => b.at - a.at)
      .slice(0, limit);
    return { events, historySince: historySince[place.account] ?? null };
  };
  return { fetch, calls };
}

async function drain(pager: ActivityPager) {
  const all: string[] = [];
  for (let i = 0; i < 100 && !pager.done(); i++) {
    for (const e of await pager.more()) all.push(`${e.account ?? ""}:${e.name}@${e.at}`);
  }
  return all;
}

const one = (account: string) => ({ place: { apiUrl: "https://a", account }, account: null });

describe("createActivityPager", () => {
  it("gives one account's events newest first, a page at a time", async () => {
    const { fetch, calls } = nativeOver({ "": [ev("a", 1), ev("b", 5), ev("c", 3), ev("d", 4)] });
    const pager = createActivityPager([one("")], fetch, "", 2);
    expect(await drain(pager)).toEqual([":b@5", ":d@4", ":c@3", ":a@1"]);
    // Each full page gives back its oldest time's events, which come first in the next.
    expect(calls).toEqual(["<now", "<5", "<4", "<2", "<1"]);
  });

  it("loses none of the events of one time that a page cuts through", async () => {
    const { fetch } = nativeOver({ "": [ev("a", 9), ev("b", 7), ev("c", 7), ev("d", 7), ev("e", 2)] });
    expect(await drain(createActivityPager([one("")], fetch, "", 3))).toEqual([":a@9", ":b@7", ":c@7", ":d@7", ":e@2"]);
  });

  it("moves on past a full page of a single time rather than asking for it again", async () => {
    const { fetch } = nativeOver({ "": [ev("a", 7), ev("b", 7), ev("c", 7), ev("d", 3)] });
    const got = await drain(createActivityPager([one("")], fetch, "", 2));
    expect(got.slice(0, 2)).toEqual([":a@7", ":b@7"]);
    expect(got[got.length - 1]).toBe(":d@3");
  });

  it("merges accounts newest first, each event with its account's name", async () => {
    const { fetch } = nativeOver({
      "": [ev("w1", 10), ev("w2", 4), ev("w3", 1)],
      "2": [ev("h1", 8), ev("h2", 6), ev("h3", 2)],
    });
    const pager = createActivityPager(
      [
        { place: { apiUrl: "https://a", account: "" }, account: "Work" },
        { place: { apiUrl: "https://a", account: "2" }, account: "Home" },
      ],
      fetch,
      "",
      2,
    );
    expect(await drain(pager)).toEqual(["Work:w1@10", "Home:h1@8", "Home:h2@6", "Work:w2@4", "Home:h3@2", "Work:w3@1"]);
  });

  it("asks for the name searched, and says since when the history reaches, the latest cut of them", async () => {
    const { fetch } = nativeOver({ "": [ev("db-7", 3), ev("web", 2)], "2": [ev("DB-9", 1)] }, { "": 100, "2": 200 });
    const pager = createActivityPager([one(""), one("2")], fetch, "db", 10);
    expect(await drain(pager)).toEqual([":db-7@3", ":DB-9@1"]);
    expect(pager.historySince()).toBe(200);
  });

  it("an answer out of order or repeating itself cannot loop it", async () => {
    const fetch: FetchEvents = async () => ({ events: [ev("x", 5), ev("y", 8)], historySince: null });
    expect(await drain(createActivityPager([one("")], fetch, "", 2))).toEqual([":y@8", ":x@5"]);
  });

  it("is done at once for no events", async () => {
    const pager = createActivityPager([one("")], nativeOver({}).fetch, "", 5);
    expect(await pager.more()).toEqual([]);
    expect(pager.done()).toBe(true);
  });
});
