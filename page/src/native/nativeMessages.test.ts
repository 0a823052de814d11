import { describe, expect, it } from "vitest";
import { nativeMessageOf } from "./nativeMessages";

describe("nativeMessageOf", () => {
  it.each([
    {
      name: "an account switch",
      detail: { kind: "switch-account", account: "2" },
      message: { kind: "switch-account", account: "2" },
    },
    {
      name: "a light scheme",
      detail: { kind: "color-scheme", scheme: "light" },
      message: { kind: "color-scheme", scheme: "light" },
    },
    {
      name: "a dark scheme",
      detail: { kind: "color-scheme", scheme: "dark" },
      message: { kind: "color-scheme", scheme: "dark" },
    },
    {
      name: "extra members",
      detail: { kind: "color-scheme", scheme: "dark", account: "2" },
      message: { kind: "color-scheme", scheme: "dark" },
    },
    { name: "a scheme of another name", detail: { kind: "color-scheme", scheme: "Light" }, message: null },
    { name: "a scheme that is no text", detail: { kind: "color-scheme", scheme: 2 }, message: null },
    { name: "no scheme", detail: { kind: "color-scheme" }, message: null },
    { name: "a scheme under the switch's kind", detail: { kind: "switch-account", scheme: "light" }, message: null },
    { name: "an unknown kind", detail: { kind: "theme", scheme: "light" }, message: null },
    { name: "null", detail: null, message: null },
    { name: "a text", detail: "color-scheme", message: null },
  ])("reads $name", ({ detail, message }) => {
    expect(nativeMessageOf(detail)).toEqual(message);
  });
});
