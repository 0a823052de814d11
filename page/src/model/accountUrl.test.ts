import { describe, expect, it } from "vitest";
import { sameAccountUrl } from "./accountUrl";

describe("sameAccountUrl", () => {
  it.each([
    { name: "the same text", a: "https://mesh.example.com", b: "https://mesh.example.com", same: true },
    { name: "a trailing slash", a: "https://mesh.example.com/", b: "https://mesh.example.com", same: true },
    { name: "several trailing slashes", a: "https://mesh.example.com///", b: "https://mesh.example.com", same: true },
    { name: "a trailing slash after a path", a: "https://x.example/mesh/", b: "https://x.example/mesh", same: true },
    { name: "spaces and tabs around", a: " \thttps://mesh.example.com ", b: "https://mesh.example.com", same: true },
    {
      name: "Unicode white space around, no-break and line separator",
      a: "\u00a0https://mesh.example.com\u2028",
      b: "https://mesh.example.com",
      same: true,
    },
    { name: "white space after the slash", a: "https://mesh.example.com/ ", b: "https://mesh.example.com", same: true },
    { name: "the host's letter case", a: "https://Mesh.Example.COM", b: "https://mesh.example.com", same: true },
    {
      name: "the host's case with a port, a path and a slash",
      a: "https://MESH.example.com:8443/Mesh/ ",
      b: "https://mesh.example.com:8443/Mesh",
      same: true,
    },
    {
      name: "the path's letter case",
      a: "https://mesh.example.com/Mesh",
      b: "https://mesh.example.com/mesh",
      same: false,
    },
    { name: "the query's letter case", a: "https://x.example?A=1", b: "https://x.example?a=1", same: false },
    {
      name: "user information keeps its case",
      a: "https://Admin@Mesh.example.com",
      b: "https://admin@mesh.example.com",
      same: false,
    },
    {
      name: "user information with the host's case",
      a: "https://admin@Mesh.example.com",
      b: "https://admin@mesh.example.com",
      same: true,
    },
    { name: "another port", a: "https://mesh.example.com:8443", b: "https://mesh.example.com", same: false },
    {
      name: "the default port written out",
      a: "https://mesh.example.com:443",
      b: "https://mesh.example.com",
      same: false,
    },
    { name: "another scheme", a: "http://mesh.example.com", b: "https://mesh.example.com", same: false },
    { name: "another host", a: "https://mesh.example.com", b: "https://mesh.example.org", same: false },
    { name: "no scheme, the host's case", a: "Mesh.Example.com:33073/", b: "mesh.example.com:33073", same: true },
    { name: "no scheme against https", a: "mesh.example.com", b: "https://mesh.example.com", same: false },
    {
      name: "a path ending in /api stays",
      a: "https://mesh.example.com/api",
      b: "https://mesh.example.com",
      same: false,
    },
    { name: "a text that does not parse, as it is", a: "not a URL/ ", b: "not a URL", same: true },
    { name: "a text that does not parse keeps its case", a: "Not A URL", b: "not a url", same: false },
    {
      name: "a bad port keeps its case",
      a: "https://Mesh.example.com:99999",
      b: "https://mesh.example.com:99999",
      same: false,
    },
    { name: "empty and slashes", a: " / ", b: "", same: true },
  ])("$name", ({ a, b, same }) => {
    expect(sameAccountUrl(a, b)).toBe(same);
    expect(sameAccountUrl(b, a)).toBe(same);
  });
});
