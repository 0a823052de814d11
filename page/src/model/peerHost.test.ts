import { describe, expect, it } from "vitest";
import { hostProblem, peerHost, sshCommand } from "./peerHost";

describe("hostProblem", () => {
  it.each([
    ["a DNS label", "web-1.velmora.test", true],
    ["a single label", "web-1", true],
    ["an IPv4 address", "100.64.0.11", true],
    ["253 characters", "a".repeat(253), true],
    ["254 characters", "a".repeat(254), false],
    ["a leading '-', an ssh option", "-oProxyCommand=touch /tmp/x", false],
    ["a space", "web 1", false],
    ["a line break", "web\n1", false],
    ["Unicode", "wéb", false],
    ["a user part", "root@web", false],
    ["a colon", "web:22", false],
    ["empty", "", false],
    ["an IPv4 address out of range is a name check", "300.1.1.1", true],
  ])("%s", (_, host, passes) => {
    expect(hostProblem(host) === null).toBe(passes);
  });
});

describe("peerHost", () => {
  it.each([
    ["the DNS label first", { dns_label: "web-1.velmora.test", ip: "100.64.0.11" }, { host: "web-1.velmora.test" }],
    ["the address without a label", { dns_label: null, ip: "100.64.0.11" }, { host: "100.64.0.11" }],
    ["an empty label counts as none", { dns_label: "", ip: "100.64.0.11" }, { host: "100.64.0.11" }],
    [
      "a hostile label does not fall back to the address",
      { dns_label: "-oProxyCommand=touch /tmp/x", ip: "100.64.0.11" },
      { problem: "The peer's DNS name starts with '-'" },
    ],
    ["neither", { dns_label: null, ip: null }, { problem: "The peer has no address" }],
  ])("%s", (_, peer, expected) => {
    expect(peerHost(peer)).toEqual(expected);
  });

  it.each([
    ["no note", {}, "ssh web-1.velmora.test"],
    ["a note without a login", { user: null, port: null }, "ssh web-1.velmora.test"],
    ["the user and port", { user: "admin", port: 2222 }, "ssh -p 2222 admin@web-1.velmora.test"],
    ["the user alone", { user: "deploy" }, "ssh deploy@web-1.velmora.test"],
    ["the port alone", { port: 22 }, "ssh -p 22 web-1.velmora.test"],
  ])("copies ssh, the note's port and user, and the host as the command: %s", (_, login, expected) => {
    expect(sshCommand("web-1.velmora.test", login)).toBe(expected);
  });
});
