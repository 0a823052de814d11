// The bridge for screen tests: `invoke` a mock the test answers, and the
// answers' JSON texts read from that same mock. A fetch of peer changes is
// answered as the test answers "fetch_peers", with every record.

import { vi } from "vitest";
import type * as Bridge from "../native/bridge";

export function mockedBridge(original: typeof Bridge): typeof Bridge {
  const invoke = vi.fn();
  let answers = 0;
  const answerOf = async (command: string, args: Record<string, unknown> = {}) => {
    if (command !== "fetch_peer_changes") return invoke(command, args);
    const peers = await invoke("fetch_peers", { apiUrl: args.apiUrl, token: args.token });
    return { answer: String(++answers), base: null, peers };
  };
  return {
    ...original,
    invoke,
    invokeForText: async (command, args) => JSON.stringify(await answerOf(command, args)),
  };
}
