import { describe, expect, it } from "vitest";
import { group, peer } from "../testing/peers";
import { applyCompletion, completionAt, knownValuesOf, type ValuesOf } from "./searchCompletion";

const ci = group("g1", "CI Runners");
const ops = group("g2", "Ops");
const peerLists = [
  [
    peer("a", { os: "Linux", country_code: "DE", groups: [ci, ci] }),
    peer("b", { os: "Linux", country_code: "DE", groups: [ops, ci] }),
    peer("c", { os: "Windows", city_name: "Berlin", groups: [group("g3", 'say "hi"')] }),
  ],
  [peer("d", { os: "linux", country_code: "US" })],
];
const known: ValuesOf = (key) => knownValuesOf(peerLists, key);

/** The choices' labels (with counts) at the end of `text`, or at the "|" in it. */
function offered(text: string): string[] | null {
  const caret = text.includes("|") ? text.indexOf("|") : text.length;
  const completion = completionAt(text.replace("|", ""), caret, known);
  return completion && completion.choices.map((c) => (c.count === undefined ? c.label : `${c.label} ${c.count}`));
}

describe("completionAt", () => {
  it.each([
    // Keys, from two letters on, after an optional "-", in any term.
    ["", null],
    ["o", null],
    ["os", ["os:"]],
    ["CO", ["country:"]],
    ["c", null],
    ["ci", ["city:"]],
    ["-gr", ["group:"]],
    ["web se", ["seen:"]],
    ["web", null],
    ["web ", null],
    ["ve| web", ["version:"]],
    // Values with their counts, most common first, holding what is typed.
    ["os:", ["Linux 2", "Windows 1", "linux 1"]],
    ["os:LIN", ["Linux 2", "linux 1"]],
    ["-os:win", ["Windows 1"]],
    ["country:", ["DE 2", "US 1"]],
    ["city:", ["Berlin 1"]],
    ['group:"ci', ["CI Runners 2"]],
    ["group:", ["CI Runners 2", "Ops 1"]],
    ["is:", ["connected", "offline", "favorite", "watched", "outdated", "new"]],
    ["is:o", ["offline", "outdated"]],
    ["os:mac", null],
    ["version:", null],
    ["seen:", null],
    ["note:", null],
    ["os:linux |", null],
  ])("%j offers %j", (text, labels) => {
    expect(offered(text)).toEqual(labels);
  });

  it("offers at most eight values", () => {
    const many: ValuesOf = (key) =>
      knownValuesOf([Array.from({ length: 20 }, (_, i) => peer(`p${i}`, { os: `os${i}` }))], key);
    expect(completionAt("os:", 3, many)?.choices).toHaveLength(8);
  });
});

describe("applyCompletion", () => {
  it.each([
    ["os", "os:", "os:", 3],
    ["web -gr", "group:", "web -group:", 11],
    ["os:lin", "Linux", "os:Linux ", 9],
    ["-group:c", "CI Runners", '-group:"CI Runners" ', 20],
    ["is:o|ffline db", "offline", "is:offline db", 11],
    ["ve|rsion:<1", "version:", "version:<1", 8],
  ])("%j taking %j gives %j", (typed, label, text, caret) => {
    const at = typed.includes("|") ? typed.indexOf("|") : typed.length;
    const plain = typed.replace("|", "");
    const completion = completionAt(plain, at, known)!;
    const choice = completion.choices.find((c) => c.label === label)!;
    expect(choice, label).toBeDefined();
    expect(applyCompletion(plain, completion, choice)).toEqual({ text, caret });
  });
});
