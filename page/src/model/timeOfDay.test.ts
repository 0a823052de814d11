import { describe, expect, it } from "vitest";
import { timeOfDay } from "./timeOfDay";

// 20:56:49 UTC. The exact words follow the ICU that runs the test: a locale's
// space and day-period vary between versions, its hours and minutes do not.
const at = Date.UTC(2024, 4, 6, 20, 56, 49);

describe("timeOfDay", () => {
  it.each<[string, string, RegExp]>([
    ["US English, on the 12-hour clock", "en-US", /^8:56[ \u00a0\u202f]PM$/],
    ["British English, on the 24-hour clock", "en-GB", /^20:56$/],
    ["Korean, the day period first", "ko-KR", /^(오후|PM) 8:56$/],
    ["Finnish, with a full stop", "fi-FI", /^20\.56$/],
    ["Arabic, its own digits", "ar-EG", /^٨:٥٦ م$/],
  ])("writes hours and minutes, no seconds: %s", (_, locale, written) => {
    expect(timeOfDay(at, { locale, timeZone: "UTC" })).toMatch(written);
  });

  it("is the local time in the given zone, from a Date or milliseconds", () => {
    const place = { locale: "en-GB", timeZone: "Asia/Kolkata" };
    expect(timeOfDay(at, place)).toMatch(/^0?2:26$/);
    expect(timeOfDay(new Date(at), place)).toBe(timeOfDay(at, place));
  });

  it.each(["syr", "ar", "he", "fa", "ur", "en-US", "ko"])(
    "drops the format characters that a locale puts in, which the tray refuses: %s",
    (locale) => {
      const written = new Intl.DateTimeFormat(locale, { hour: "numeric", minute: "2-digit", timeZone: "UTC" }).format(
        at,
      );
      const text = timeOfDay(at, { locale, timeZone: "UTC" });
      expect(text).not.toMatch(/\p{Cf}/u);
      expect(text).toBe(written.replace(/\p{Cf}/gu, ""));
      expect([...text].length).toBeLessThanOrEqual(24);
    },
  );
});
