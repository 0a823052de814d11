// Each account's history of its peers, kept by the native side in the user's
// state folder: every applied answer is handed over with the page clock's
// time, and the native side records what changed since the one before.

import { accountKey, type Account, type AccountKey } from "../model/accounts";
import { isNonEmptyText, isObject } from "../model/json";
import { call, type Call } from "./commands";
import { createInTurn, type InTurn } from "./inTurn";
import { whenIdle } from "./keptList";

export type HistoryEventKind = "joined" | "removed" | "connected" | "disconnected";

export interface HistoryEvent {
  kind: HistoryEventKind;
  id: string;
  /** The peer's name at the time, as the server gave it. */
  name: string;
  /** Milliseconds since the epoch. */
  at: number;
}

/** What one answer recorded: at most the first events, and how many more there were. */
export interface RecordedHistory {
  events: HistoryEvent[];
  more: number;
}

export interface HistoryStore {
  /**
   * Records `text`, the JSON text of an answer of "fetch_peers" that arrived
   * at `at`. Calls for one account are sent in turn, once the page is idle;
   * of the records waiting to be sent only the newest goes, the others
   * resolve with null.
   * A call that fails is not reported: the answer is lost to the history,
   * and the next one is recorded as usual. Resolves with what was recorded,
   * or null for a failed call or one dropped by `forget`.
   */
  record(account: Account, at: number, text: string): Promise<RecordedHistory | null>;
  /** Removes the account's history (at sign-out); no record asked for before it lands after it. */
  forget(account: Account): void;
}

const KINDS: ReadonlySet<string> = new Set<HistoryEventKind>(["joined", "removed", "connected", "disconnected"]);

function isHistoryEvent(value: unknown): value is HistoryEvent {
  return (
    isObject(value) &&
    typeof value.kind === "string" &&
    KINDS.has(value.kind) &&
    isNonEmptyText(value.id) &&
    typeof value.name === "string" &&
    typeof value.at === "number" &&
    Number.isFinite(value.at)
  );
}

/** The answer of "record_history" as far as it reads: events that do not are left out. */
function recordedOf(answer: unknown): RecordedHistory {
  if (!isObject(answer)) return { events: [], more: 0 };
  const events = Array.isArray(answer.events) ? answer.events.filter(isHistoryEvent) : [];
  const more =
    typeof answer.more === "number" && Number.isSafeInteger(answer.more) && answer.more > 0 ? answer.more : 0;
  return { events, more };
}

const keyText = ({ apiUrl, account }: AccountKey) => JSON.stringify([apiUrl, account]);

/**
 * The store over the given bridge call. The native side runs each call on a
 * pool of workers, where a later call may overtake an earlier one; so each
 * account's calls wait for the answer to the one before, and its deletion
 * comes after every record sent before it.
 */
export function createHistoryStore(invoke: Call = call, idle: (run: () => void) => void = whenIdle): HistoryStore {
  const turns = new Map<string, InTurn>();
  // Bumped by `forget`: a record asked for before it is not sent.
  const generations = new Map<string, number>();
  // Per account, the newest record not sent yet. A record that comes while
  // one waits takes its place, and the one it replaces resolves with null:
  // records that the page cannot send as fast as answers come hold one
  // answer's text at a time, not one for each answer.
  const waiting = new Map<string, { at: number; text: string; resolve(recorded: RecordedHistory | null): void }>();
  const turnOf = (key: string) => {
    let turn = turns.get(key);
    if (!turn) turns.set(key, (turn = createInTurn()));
    return turn;
  };

  return {
    record(account, at, text) {
      const place = accountKey(account);
      const key = keyText(place);
      const generation = generations.get(key) ?? 0;
      const stillWanted = () => (generations.get(key) ?? 0) === generation;
      return new Promise<RecordedHistory | null>((resolve) => {
        const replaced = waiting.get(key);
        waiting.set(key, { at, text, resolve });
        if (replaced) {
          replaced.resolve(null);
          return;
        }
        turnOf(key)(async () => {
          // Handing a large list to the bridge copies it on the page's thread: the new list is drawn first.
          await new Promise<void>((done) => idle(done));
          const newest = waiting.get(key);
          waiting.delete(key);
          if (!newest) return;
          if (!stillWanted()) return newest.resolve(null);
          try {
            newest.resolve(
              recordedOf(await invoke("record_history", { ...place, at: String(newest.at), peers: newest.text })),
            );
          } catch {
            newest.resolve(null);
          }
        }).catch(() => undefined);
      });
    },

    forget(account) {
      const place = accountKey(account);
      const key = keyText(place);
      generations.set(key, (generations.get(key) ?? 0) + 1);
      waiting.get(key)?.resolve(null);
      waiting.delete(key);
      turnOf(key)(() => invoke("delete_history", place)).catch(() => undefined);
    },
  };
}
