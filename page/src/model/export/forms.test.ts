import { describe, expect, it } from "vitest";
import { group, peer } from "../../testing/peers";
import type { Peer } from "../types";
import { commentSafe, csv, csvCell, type ExportPeer, exportText, hosts, json, PEER_KEYS, sshConfig } from "./forms";

const HOSTILE = [
  ["a line break that would add a directive", "evil\n  ProxyCommand touch /tmp/x"],
  ["a carriage return and line feed", "evil\r\nHost *"],
  ["a '#'", "web # ProxyCommand touch /tmp/x"],
  ["a space", "two words"],
  ["a leading '-'", "-oProxyCommand=touch /tmp/x"],
  ["a spreadsheet formula", "=cmd|' /C calc'!A0"],
  ["a right-to-left override", "\u202Eexe.txt"],
  ["a line separator", "web\u2028Host *"],
  ["10,000 characters", "a".repeat(10_000)],
] as const;

const entry = (p: Peer, account?: { id: string; name: string }): ExportPeer => ({ peer: p, shownId: p.id, account });
const noNotes = () => undefined;

/** The rows and cells of an RFC 4180 text, read back as a spreadsheet does. */
function parseCsv(text: string): string[][] {
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = "";
  let quoted = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') ((cell += '"'), i++);
      else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"') quoted = true;
    else if (c === ",") (row.push(cell), (cell = ""));
    else if (c === "\r" && text[i + 1] === "\n") (row.push(cell), rows.push(row), (row = []), (cell = ""), i++);
    else cell += c;
  }
  expect(row).toEqual([]);
  expect(cell).toBe("");
  return rows;
}

/** What each line of an ssh_config text is: blank, a comment, or a directive of exactly one plain word. */
function expectOnlyPlainDirectives(text: string) {
  expect(text.endsWith("\n") || text === "").toBe(true);
  for (const line of text.slice(0, -1).split("\n")) {
    if (line === "") continue;
    if (line.startsWith("# ")) {
      expect(commentSafe(line.slice(2))).toBe(true);
      continue;
    }
    expect(line).toMatch(/^(Host|  HostName|  User|  Port) [A-Za-z0-9._-]+$/);
    expect(line).not.toMatch(/ -/);
  }
}

describe("csvCell", () => {
  it.each([
    ["plain text as it is", "web-1", "web-1"],
    ["a comma quoted", "a,b", '"a,b"'],
    ["quotes doubled", 'say "hi"', '"say ""hi"""'],
    ["a line break quoted", "a\nb", '"a\nb"'],
    ["a formula guarded", "=1+2", "'=1+2"],
    ["a leading '+' guarded", "+1", "'+1"],
    ["a leading '-' guarded", "-1", "'-1"],
    ["a leading '@' guarded", "@SUM(A1)", "'@SUM(A1)"],
    ["a leading tab guarded", "\tx", "'\tx"],
    ["a leading carriage return guarded and quoted", "\rx", '"\'\rx"'],
    ["a '-' inside left alone", "web-1-a", "web-1-a"],
    ["the empty cell", "", ""],
  ])("%s", (_, text, expected) => {
    expect(csvCell(text)).toBe(expected);
  });
});

describe("csv", () => {
  it("has a header of the thirteen keys and a row per peer, groups joined by '; '", () => {
    const p = peer("p1", {
      name: "web, 1",
      ip: "100.64.0.1",
      connected: true,
      groups: [group("g1", "CI Runners"), group("g2", "Prod")],
    });
    expect(parseCsv(csv([entry(p)]))).toEqual([
      [...PEER_KEYS],
      ["p1", "web, 1", "", "100.64.0.1", "", "true", "", "", "", "CI Runners; Prod", "", "", ""],
    ]);
  });

  it("leads with an account column in the view of all accounts", () => {
    const rows = parseCsv(
      csv([entry(peer("p1"), { id: "1", name: "Home" }), entry(peer("p2"), { id: "2", name: "=Work" })]),
    );
    expect(rows.map((row) => row.slice(0, 2))).toEqual([
      ["account", "id"],
      ["Home", "p1"],
      ["'=Work", "p2"],
    ]);
  });

  it.each(HOSTILE)("keeps a name with %s in its one cell, never a formula", (_, name) => {
    const rows = parseCsv(csv([entry(peer("p1", { name, os: name, groups: [group("g", name)] }))]));
    expect(rows).toHaveLength(2);
    expect(rows[1]).toHaveLength(13);
    const guarded = /^[=+\-@\t\r]/.test(name) ? `'${name}` : name;
    expect([rows[1][1], rows[1][7], rows[1][9]]).toEqual([guarded, guarded, guarded]);
    for (const cell of rows[1]) expect(cell).not.toMatch(/^[=+\-@\t\r]/);
  });
});

describe("json", () => {
  it("writes the records with their keys in order, null where a field holds nothing", () => {
    const records = JSON.parse(json([entry(peer("p1", { groups: [group("g1", "Prod")] }))]));
    expect(Object.keys(records[0])).toEqual([...PEER_KEYS]);
    expect(records[0].hostname).toBeNull();
    expect(records[0].groups).toEqual([{ id: "g1", name: "Prod", peers_count: null }]);
  });

  it("leads each record with its account in the view of all accounts", () => {
    const records = JSON.parse(json([entry(peer("p1"), { id: "1", name: "Home" })]));
    expect(Object.keys(records[0])).toEqual(["account", ...PEER_KEYS]);
    expect(records[0].account).toBe("Home");
  });

  it.each(HOSTILE)("reads a name with %s back as it came", (_, name) => {
    expect(JSON.parse(json([entry(peer(name, { name }))]))[0]).toMatchObject({ id: name, name });
  });
});

describe("sshConfig", () => {
  const web = peer("p1", { name: "web-1", ip: "100.64.0.11", dns_label: "web-1.velmora.test" });

  it("writes a Host block of the DNS label, with the note's user and port", () => {
    const result = sshConfig([entry(web)], () => ({ user: "admin", port: 2222 }));
    expect(result.text).toBe(
      "# web-1\nHost web-1.velmora.test\n  HostName web-1.velmora.test\n  User admin\n  Port 2222\n",
    );
    expect(result.written).toBe(1);
  });

  it("parts the blocks by a blank line", () => {
    const db = peer("p2", { name: "db", ip: "100.64.0.12" });
    expect(sshConfig([entry(web), entry(db)], noNotes).text).toBe(
      "# web-1\nHost web-1.velmora.test\n  HostName web-1.velmora.test\n\n# db\nHost 100.64.0.12\n  HostName 100.64.0.12\n",
    );
  });

  it.each([
    ["the address without a label", { dns_label: null }, "100.64.0.11"],
    ["the address where the label fails the host check", { dns_label: "-oProxyCommand=x" }, "100.64.0.11"],
    ["the address where the label is one too", { dns_label: "100.64.0.12" }, "100.64.0.11"],
  ])("takes %s", (_, fields, host) => {
    expect(sshConfig([entry({ ...web, ...fields })], noNotes).text).toContain(`Host ${host}\n  HostName ${host}\n`);
  });

  it.each([
    ["a user that is no user name", { user: "root -oProxyCommand=x" }],
    ["a user with a line break", { user: "admin\n  ProxyCommand x" }],
    ["a port out of range", { port: 70000 }],
    ["a port that is not a whole number", { port: 22.5 }],
  ])("writes no directive for %s", (_, note) => {
    expect(sshConfig([entry(web)], () => note).text).not.toMatch(/User|Port/);
  });

  it.each(HOSTILE)("never lets a name with %s add a directive", (_, name) => {
    const result = sshConfig([entry({ ...web, name })], noNotes);
    expectOnlyPlainDirectives(result.text);
    expect(result.text).toContain("Host web-1.velmora.test\n");
    expect(result.written).toBe(1);
  });

  it.each(HOSTILE)("leaves out and counts a peer whose label and address hold %s", (_, text) => {
    const result = sshConfig([entry(web), entry(peer("p2", { name: text, dns_label: text, ip: text }))], noNotes);
    expectOnlyPlainDirectives(result.text);
    expect(result.written).toBe(1);
    expect(result.leftOut).toEqual({ "not-one-word": 1 });
  });

  it("counts a peer with no address apart", () => {
    expect(sshConfig([entry(peer("p2"))], noNotes)).toEqual({ text: "", written: 0, leftOut: { "no-address": 1 } });
  });

  it("looks the note up by the id the list shows", () => {
    const seen: string[] = [];
    sshConfig([{ peer: web, shownId: "2/p1" }], (id) => (seen.push(id), undefined));
    expect(seen).toEqual(["2/p1"]);
  });

  it("says each account once before its peers, by number where its name is not safe", () => {
    const text = sshConfig(
      [
        entry(web, { id: "1", name: "Home" }),
        entry({ ...web, id: "p2", name: "db" }, { id: "1", name: "Home" }),
        entry(web, { id: "2", name: "Work\nHost *" }),
      ],
      noNotes,
    ).text;
    expect(text.match(/^# account.*$/gm)).toEqual(["# account: Home", "# account 2"]);
    expectOnlyPlainDirectives(text);
  });
});

describe("hosts", () => {
  it("writes the address, then the label", () => {
    const result = hosts([entry(peer("p1", { ip: "100.64.0.11", dns_label: "web-1.velmora.test" }))]);
    expect(result).toEqual({ text: "100.64.0.11 web-1.velmora.test\n", written: 1, leftOut: {} });
  });

  it.each([
    ["no label", { ip: "100.64.0.11" }, "no-address"],
    ["no address", { dns_label: "web-1" }, "no-address"],
    ["an address that is a name", { ip: "web-2", dns_label: "web-1" }, "not-one-word"],
    ["an address out of range", { ip: "300.64.0.1", dns_label: "web-1" }, "not-one-word"],
    ["a label that is an address", { ip: "100.64.0.11", dns_label: "100.64.0.12" }, "not-one-word"],
  ])("leaves out a peer with %s", (_, fields, reason) => {
    expect(hosts([entry(peer("p1", fields))])).toEqual({ text: "", written: 0, leftOut: { [reason]: 1 } });
  });

  it.each(HOSTILE)("leaves out and counts a label with %s", (_, label) => {
    const result = hosts([entry(peer("p1", { ip: "100.64.0.11", dns_label: label, name: label }))]);
    expect(result).toEqual({ text: "", written: 0, leftOut: { "not-one-word": 1 } });
  });

  it("keeps a hostile name out of its lines: only the address and the label are written", () => {
    const result = hosts([
      entry(peer("p1", { name: "x\n1.2.3.4 bank.example", ip: "100.64.0.11", dns_label: "web-1" })),
    ]);
    expect(result.text).toBe("100.64.0.11 web-1\n");
  });
});

describe("exportText", () => {
  it("counts every peer written in the forms that leave none out", () => {
    const peers = [entry(peer("p1")), entry(peer("p2"))];
    expect(exportText("csv", peers, noNotes)).toMatchObject({ written: 2, leftOut: {} });
    expect(exportText("json", peers, noNotes)).toMatchObject({ written: 2, leftOut: {} });
  });
});
