import { describe, expect, it } from "vitest";
import { serverDisplayName } from "./serverName";

describe("serverDisplayName", () => {
  it.each([
    {
      name: "port and path give the bare host",
      input: "https://mesh.example.com:8443/api/v1",
      expected: "mesh.example.com",
    },
    { name: "user information is dropped", input: "https://admin:pw@mesh.example.com", expected: "mesh.example.com" },
    { name: "no scheme is read as https", input: "mesh.example.com:33073", expected: "mesh.example.com" },
    { name: "plain http host", input: "http://10.0.0.5:8080", expected: "10.0.0.5" },
    { name: "host is lower-cased by the parser", input: "https://Mesh.Example.COM", expected: "mesh.example.com" },
    { name: "hosted host", input: "https://api.velmora.io", expected: "Velmora Cloud" },
    { name: "hosted host in capitals without scheme", input: "API.VELMORA.IO", expected: "Velmora Cloud" },
    { name: "hosted host with port and path", input: "https://api.velmora.io:443/x", expected: "Velmora Cloud" },
    {
      name: "hosted host in capitals under a non-special scheme",
      input: "foo://API.VELMORA.IO/",
      expected: "Velmora Cloud",
    },
    { name: "non-special scheme keeps the case of its host", input: "foo://Mesh.Local/", expected: "Mesh.Local" },
    { name: "IPv6 keeps its brackets", input: "http://[2001:db8::1]:8080/", expected: "[2001:db8::1]" },
    { name: "IPv6 without scheme", input: "[::1]", expected: "[::1]" },
    {
      name: "a hosted-looking subdomain is not the hosted service",
      input: "https://eu.api.velmora.io",
      expected: "eu.api.velmora.io",
    },
    { name: "garbage", input: "not a url at all", expected: "Velmora" },
    { name: "bad port", input: "https://mesh.example.com:99999", expected: "Velmora" },
    { name: "empty text", input: "", expected: "Velmora" },
    { name: "scheme without host", input: "mailto://", expected: "Velmora" },
    { name: "file URL has an empty host", input: "file:///etc/hosts", expected: "Velmora" },
  ])("$name", ({ input, expected }) => {
    expect(serverDisplayName(input)).toBe(expected);
  });
});
