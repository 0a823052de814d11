// The bridge for screen tests: `invoke` a mock the test answers, and the
// answers' JSON texts made from that same mock, as the native side sends them.

import { vi } from "vitest";
import type * as Bridge from "../native/bridge";

export function mockedBridge(original: typeof Bridge): typeof Bridge {
  const invoke = vi.fn();
  return {
    ...original,
    invoke,
    invokeForText: async (command, args) => JSON.stringify(await invoke(command, args)),
  };
}
