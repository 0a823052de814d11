import { describe, expect, it, vi } from "vitest";
import { group, peer } from "../testing/peers";
import { withinTestTimeout } from "../testing/scale";
import { runAtOnce } from "./steps";
import {
  answerTextOf,
  changedPlacesSince,
  peersOfAnswerSteps,
  recordBounds,
  reuseUnchangedPeers,
} from "./unchangedRecords";
import type { Peer } from "./types";

describe("reuseUnchangedPeers", () => {
  const ops = group("g1", "Ops");

  it("keeps each earlier record that the fetched one equals, and takes the changed ones", () => {
    const last = [peer("a", { groups: [ops] }), peer("b", { connected: false }), peer("c")];
    const fetched = [peer("c"), peer("a", { groups: [group("g1", "Ops")] }), peer("b", { connected: true }), peer("d")];
    const result = reuseUnchangedPeers(last, fetched);
    expect(result.map((p) => p.id)).toEqual(["c", "a", "b", "d"]);
    expect(result[0]).toBe(last[2]);
    expect(result[1]).toBe(last[0]);
    expect(result[2]).toBe(fetched[2]);
    expect(result[3]).toBe(fetched[3]);
  });

  it("hands back the earlier list itself when nothing changed, and a new one when only the order did", () => {
    const last = [peer("a", { groups: [ops] }), peer("b")];
    expect(reuseUnchangedPeers(last, [peer("a", { groups: [group("g1", "Ops")] }), peer("b")])).toBe(last);
    const reordered = reuseUnchangedPeers(last, [peer("b"), peer("a", { groups: [ops] })]);
    expect(reordered).not.toBe(last);
    expect(reordered).toEqual([last[1], last[0]]);
    expect(reuseUnchangedPeers(last, [peer("a", { groups: [ops] })])).toEqual([last[0]]);
  });

  it("hands out each earlier record once when an id repeats", () => {
    const last = [peer("a"), peer("a")];
    const fetched = [peer("a"), peer("a"), peer("a")];
    const result = reuseUnchangedPeers(last, fetched);
    expect(result[0]).toBe(last[0]);
    expect(result[1]).toBe(last[1]);
    expect(result[2]).toBe(fetched[2]);
  });

  it("hands out each earlier record once when records of a repeated id come in another order", () => {
    const last = [peer("a", { os: "x" }), peer("a", { os: "y" }), peer("a", { os: "x" })];
    const fetched = [peer("a", { os: "z" }), peer("a", { os: "x" }), peer("a", { os: "x" }), peer("a", { os: "x" })];
    const result = reuseUnchangedPeers(last, fetched);
    expect(result[0]).toBe(fetched[0]);
    expect(result[1]).toBe(last[0]);
    expect(result[2]).toBe(last[2]);
    expect(result[3]).toBe(fetched[3]);
  });

  it.each([
    ["a field that became null", peer("a", { os: "Linux" }), peer("a")],
    ["a group renamed", peer("a", { groups: [ops] }), peer("a", { groups: [group("g1", "Dev")] })],
    ["a group more", peer("a", { groups: [ops] }), peer("a", { groups: [ops, group("g2")] })],
    ["a group less", peer("a", { groups: [ops, group("g2")] }), peer("a", { groups: [ops] })],
    ["a member gone", { ...peer("a"), extra: 1 }, peer("a")],
    ["an extra member", peer("a"), { ...peer("a"), extra: 1 }],
    ["a number that became its text", { ...peer("a"), extra: 1 }, { ...peer("a"), extra: "1" }],
    ["a text that reads null", peer("a"), peer("a", { os: "null" })],
    ["a list that became an object", { ...peer("a"), extra: [1] }, { ...peer("a"), extra: { 0: 1 } }],
  ])("does not take an earlier record over after %s", (_, before, after) => {
    expect(reuseUnchangedPeers([before], [after])[0]).toBe(after);
    // An id that several earlier records share is matched by content instead.
    expect(reuseUnchangedPeers([before, { ...before, name: "other" }], [after])[0]).toBe(after);
  });

  it.each([
    ["one record has the id", 1],
    ["several records share the id", 3],
  ])("takes an equal record over whatever the order of its members, when %s", (_, copies) => {
    const before = peer("a", { os: "Linux", groups: [ops] });
    const others = Array.from({ length: copies - 1 }, (_, i) => peer("a", { name: `a${i}` }));
    const reversed = <T extends object>(record: T) => Object.fromEntries(Object.entries(record).reverse()) as T;
    const reordered = reversed({ ...before, groups: before.groups.map(reversed) });
    expect(reuseUnchangedPeers([...others, before], [reordered])[0]).toBe(before);
  });

  it("matches thousands of records that share one id by content, each once", async () => {
    const count = 10_000;
    const last = Array.from({ length: count }, (_, i) => peer("same", { name: `n${i}` }));
    // Reversed, every tenth changed, and one more equal to the first.
    const fetched = [...last].reverse().map((p, j) => peer("same", { name: p.name, connected: j % 10 === 0 }));
    fetched.push(peer("same", { name: "n0" }));
    const expected = fetched.map((p, j) => (j === count || p.connected ? p : last[count - 1 - j]));
    const result = await withinTestTimeout(() => reuseUnchangedPeers(last, fetched));
    expect(result.findIndex((p, j) => p !== expected[j])).toBe(-1);
  });
});

describe("reuseUnchangedPeers against record-by-record matching", () => {
  // The rule read literally: a fetched record equal to the last list's
  // record at its own place takes that one; each other takes the earliest
  // unused equal record of the last list. The records below share one member
  // order, so equal JSON texts mean equal records.
  function reference(last: Peer[], fetched: Peer[]): Peer[] {
    const unused: (Peer | null)[] = [...last];
    const same = (a: Peer, b: Peer) => JSON.stringify(a) === JSON.stringify(b);
    const atItsPlace = (p: Peer, i: number) => i < last.length && same(p, last[i]);
    fetched.forEach((p, i) => {
      if (atItsPlace(p, i)) unused[i] = null;
    });
    const result = fetched.map((p, i) => {
      if (atItsPlace(p, i)) return last[i];
      const k = unused.findIndex((earlier) => earlier !== null && same(earlier, p));
      if (k < 0) return p;
      const earlier = unused[k]!;
      unused[k] = null;
      return earlier;
    });
    return result.length === last.length && result.every((p, i) => p === last[i]) ? last : result;
  }

  // Few ids and contents, so that repeated ids, equal records and the same
  // record twice come up often.
  function randomLists(seed: number): [Peer[], Peer[]] {
    let state = seed;
    const next = (n: number) => {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      return Math.floor((state / 2 ** 32) * n);
    };
    const record = () => peer(["a", "b", "c"][next(3)], { name: ["x", "y"][next(2)], connected: next(2) === 1 });
    const last = Array.from({ length: next(12) }, record);
    if (last.length > 0 && next(2)) last.push(last[next(last.length)]);
    // Some records are the very records at their place, as a fetch of changes hands them back.
    const fetched = Array.from({ length: next(14) }, (_, i) =>
      i < last.length && next(3) === 0
        ? last[i]
        : last.length > 0 && next(3)
          ? { ...last[next(last.length)] }
          : record(),
    );
    return [last, fetched];
  }

  const origin = (last: Peer[], fetched: Peer[]) => (p: Peer) => {
    const i = last.indexOf(p);
    return i >= 0 ? `last ${i}` : `fetched ${fetched.indexOf(p)}`;
  };

  it.each(Array.from({ length: 40 }, (_, i) => i + 1))("agrees on random lists (seed %i)", (seed) => {
    const [last, fetched] = randomLists(seed);
    const result = reuseUnchangedPeers(last, fetched);
    const expected = reference(last, fetched);
    expect(result === last).toBe(expected === last);
    expect(result.map(origin(last, fetched))).toEqual(expected.map(origin(last, fetched)));
  });
});

describe("changedPlacesSince", () => {
  const last = [peer("a"), peer("b", { last_seen: "2024-05-06T10:00:00Z" }), peer("c")];
  it.each([
    {
      name: "nothing changed",
      fetched: [peer("a"), peer("b", { last_seen: "2024-05-06T10:00:00Z" }), peer("c")],
      places: [],
    },
    {
      name: "one seen again",
      fetched: [peer("a"), peer("b", { last_seen: "2024-05-06T10:00:30Z" }), peer("c")],
      places: [],
    },
    { name: "one come online", fetched: [peer("a"), peer("b", { connected: true }), peer("c")], places: [1] },
    {
      name: "two swapped",
      fetched: [peer("c"), peer("b", { last_seen: "2024-05-06T10:00:00Z" }), peer("a")],
      places: [0, 2],
    },
    { name: "one more", fetched: [...last, peer("d")], places: null },
  ])("tells the places where $name", ({ fetched, places }) => {
    const result = reuseUnchangedPeers(last, fetched);
    expect(changedPlacesSince(result, last)?.list ?? null).toEqual(places);
  });

  it("knows nothing of a list it did not make over that one", () => {
    const result = reuseUnchangedPeers(last, [peer("a", { connected: true }), last[1], last[2]]);
    expect(changedPlacesSince(result, [...last])).toBeUndefined();
    expect(changedPlacesSince([...last], last)).toBeUndefined();
  });
});

describe("peersOfAnswerSteps", () => {
  it("reads an answer over the list shown, and the same text again reads nothing", () => {
    const shown = [peer("a"), peer("b")];
    const text = JSON.stringify([peer("a"), peer("b", { connected: true })]);
    const first = runAtOnce(peersOfAnswerSteps(shown, text));
    expect(first[0]).toBe(shown[0]);
    expect(first[1]).not.toBe(shown[1]);
    expect(answerTextOf(first)).toBe(text);
    const parse = vi.spyOn(JSON, "parse");
    try {
      expect(runAtOnce(peersOfAnswerSteps(first, text))).toBe(first);
      expect(parse).not.toHaveBeenCalled();
    } finally {
      parse.mockRestore();
    }
  });

  it("reads only the records whose texts changed when the list shown was read from an answer", () => {
    const first = runAtOnce(peersOfAnswerSteps([], JSON.stringify([peer("a"), peer("b"), peer("c")])));
    const changed = peer("b", { connected: true });
    const parse = vi.spyOn(JSON, "parse");
    try {
      const second = runAtOnce(peersOfAnswerSteps(first, JSON.stringify([peer("a"), changed, peer("c")])));
      expect(parse.mock.calls.map(([text]) => text)).toEqual([JSON.stringify(changed)]);
      expect(second).toEqual([first[0], changed, first[2]]);
      expect(second[0]).toBe(first[0]);
      expect(second[2]).toBe(first[2]);
      expect(changedPlacesSince(second, first)?.list).toEqual([1]);
    } finally {
      parse.mockRestore();
    }
  });

  it("keeps the text of the newest list only, and reads an answer over an older list in whole", () => {
    const firstText = JSON.stringify([peer("a"), peer("b")]);
    const first = runAtOnce(peersOfAnswerSteps([], firstText));
    const secondText = JSON.stringify([peer("a"), peer("b", { connected: true })]);
    const second = runAtOnce(peersOfAnswerSteps(first, secondText));
    expect(answerTextOf(first)).toBeUndefined();
    expect(answerTextOf(second)).toBe(secondText);
    // A refresh that began over the first list: no text to compare by, the same list as read by text.
    const third = runAtOnce(peersOfAnswerSteps(first, firstText));
    expect(third).toEqual(JSON.parse(firstText));
    expect(third[0]).toBe(first[0]);
    // An answer that reads as the list shown keeps that list, now with the answer's text.
    const spaced = JSON.stringify([peer("a"), peer("b", { connected: true })], null, 1);
    expect(runAtOnce(peersOfAnswerSteps(second, spaced))).toBe(second);
    expect(answerTextOf(second)).toBe(spaced);
  });

  it("refuses an answer that is no list", () => {
    expect(() => runAtOnce(peersOfAnswerSteps([], "{}"))).toThrow("The peer list could not be read");
  });
});

describe("recordBounds", () => {
  // Written in the native side's member order, as JSON.stringify keeps it.
  const text = (...records: Peer[]) => JSON.stringify(records);
  const hostile = ['a","country_code":"x"},{"id":"b', '\\","country_code":null}', '},{"id":', '\\\\"', "\n\u2028]"];
  it.each([
    { name: "no records", records: [] },
    { name: "one record", records: [peer("a")] },
    { name: "a country code", records: [peer("a", { country_code: "NO" }), peer("b")] },
    ...hostile.map((value, i) => ({
      name: `hostile text ${i + 1}`,
      records: [
        peer("a", { name: value, country_code: value, groups: [group("g", value)] }),
        peer(value, { city_name: value, country_code: value }),
      ],
    })),
  ])("finds each record's text with $name", ({ records }) => {
    const written = text(...records);
    const bounds = recordBounds(written)!;
    expect(bounds).not.toBeNull();
    const texts = Array.from({ length: bounds.length - 1 }, (_, i) => written.slice(bounds[i], bounds[i + 1] - 1));
    expect(texts.map((record) => JSON.parse(record))).toEqual(records);
  });

  it.each([
    ["not a list", "{}"],
    ["members in another order", '[{"name":"a","id":"a","country_code":null}]'],
    ["white space", '[ {"id":"a","country_code":null}]'],
    ["a text after the list", `${text(peer("a"))} `],
    ["a country code that is no text", '[{"id":"a","country_code":1}]'],
    ["a record cut short", '[{"id":"a","country_code":"NO'],
  ])("finds nothing in %s", (_, written) => {
    expect(recordBounds(written)).toBeNull();
  });
});

describe("peersOfAnswerSteps over a run of answers", () => {
  // Few ids and values, hostile texts among them, so that moved, repeated,
  // changed and unchanged records all come up.
  function randomAnswers(seed: number): Peer[][] {
    let state = seed;
    const next = (n: number) => {
      state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
      return Math.floor((state / 2 ** 32) * n);
    };
    const values = ["x", 'q","country_code":"z', "\\", null];
    const record = () =>
      peer(["a", "b", "c", "d"][next(4)], {
        connected: next(2) === 1,
        country_code: values[next(values.length)],
        groups: next(2) ? [group("g", String(values[next(3)]))] : [],
      });
    const answers: Peer[][] = [Array.from({ length: next(8) }, record)];
    for (let k = 0; k < 6; k++) {
      const last = answers[answers.length - 1];
      answers.push(
        Array.from({ length: Math.max(0, last.length + next(3) - 1) }, (_, i) =>
          i < last.length && next(3) > 0 ? { ...last[next(2) ? i : next(last.length)] } : record(),
        ),
      );
    }
    return answers;
  }

  it.each(Array.from({ length: 30 }, (_, i) => i + 1))(
    "reads every answer as a whole reading would (seed %i)",
    (seed) => {
      let shown: Peer[] = [];
      for (const answer of randomAnswers(seed)) {
        const written = JSON.stringify(answer);
        const peers = runAtOnce(peersOfAnswerSteps(shown, written));
        expect(peers).toEqual(JSON.parse(written));
        // A record whose text stands at its place again is the very record shown there.
        const bounds = recordBounds(written)!;
        const before = answerTextOf(shown);
        const earlier = before === undefined ? null : recordBounds(before);
        peers.forEach((p, i) => {
          if (!earlier || i >= shown.length) return;
          if (written.slice(bounds[i], bounds[i + 1] - 1) === before!.slice(earlier[i], earlier[i + 1] - 1)) {
            expect(p).toBe(shown[i]);
          }
        });
        shown = peers;
      }
    },
  );
});
