// The accounts in the settings file and their tokens in the desktop's secret
// store: which accounts there are, which one is active, their names and
// their favourite and watched peer ids. See model/accounts.ts for the file.

import {
  type Account,
  type AccountEntry,
  type AccountKey,
  accountKey,
  type AccountLists,
  type AccountNotices,
  accountsMember,
  nextAccountId,
  noticesIn,
  readAccounts,
} from "../model/accounts";
import { isNonEmptyText, isObject } from "../model/json";
import type { Credentials } from "../model/types";
import { errorText } from "./bridge";
import type { Call } from "./commands";
import type { SettingsStore, StoreOperations } from "./settingsStore";

export const CREDENTIALS_KEY = "credentials";
export const FAVORITES_KEY = "favorites";
export const WATCHED_KEY = "watched";
export const NOTIFY_JOIN_LEAVE_KEY = "notifyJoinLeave";
export const NOTIFY_AFTER_KEY = "notifyAfter";
export const ACCOUNTS_KEY = "accounts";

export interface LoadedAccount extends AccountLists {
  account: Account;
  /** The name the user gave it; null: it goes by its server's name. */
  name: string | null;
}

export interface LoadedAccounts {
  /** The accounts whose token was found, and those that wait for a sign-in again, in menu order. */
  accounts: LoadedAccount[];
  /** One of `accounts`, or null when there is none. */
  activeId: string | null;
  /** Whether the "All accounts" view was chosen. */
  allView: boolean;
  /** Signed out: the lists that the next sign-in takes. */
  spare: AccountLists;
  /** The accounts left out because the secret store could not be asked; absent when there were none. */
  unread?: UnreadTokens;
}

export interface UnreadTokens {
  /** How many accounts; the file keeps each of them. */
  count: number;
  /** The first one's API URL. */
  apiUrl: string;
  /** The secret store's error text for the first one. */
  reason: string;
}

export interface AccountSettings {
  /**
   * The stored accounts with their tokens. Accounts whose token is not found
   * are not given, but for an entry keyed by its place alone (a hand-edited
   * copy at a URL): it has never had a token on this computer, and is given
   * with the token null, to sign in again. Fails with the store's one line
   * when the file was there but was not read: the sign-in form shows it.
   */
  loadAccounts(): Promise<LoadedAccounts>;
  /**
   * Stores the token in the secret store and the account in the file, as the
   * active one. Nothing is written when the secret store refuses the token.
   * The new account's lists are the spare ones when it is the only account.
   */
  addAccount(credentials: Credentials): Promise<LoadedAccount>;
  /**
   * Replaces the account's token in the secret store, in the item of its key
   * (the URL's plain one, or its own when keyed), and gives the
   * account with the new token. The file does not change.
   */
  replaceToken(account: Account, token: string): Promise<Account>;
  /** Makes the account the active one in the file. */
  activateAccount(id: string): Promise<void>;
  /**
   * Removes the account from the file, `nextActiveId` becoming the active one,
   * then its token from the secret store. The last account's lists stay for
   * the next sign-in; another's go with it.
   */
  removeAccount(id: string, nextActiveId: string | null): Promise<void>;
  /** Names the account; null: it goes by its server's name again. */
  renameAccount(id: string, name: string | null): Promise<void>;
  /** Replaces the account's favourite list. */
  saveFavorites(id: string, ids: string[]): Promise<void>;
  /** Replaces the account's watched list. */
  saveWatched(id: string, ids: string[]): Promise<void>;
  /** Replaces what the account asks to be notified of; a default choice leaves the file. */
  saveNotices(id: string, notices: AccountNotices): Promise<void>;
  /** Keeps the choice of the "All accounts" view. */
  saveAllView(on: boolean): Promise<void>;
}

/** The accounts as this run knows them, mirroring the file. */
interface Mirror {
  entries: AccountEntry[];
  activeId: string | null;
  allView: boolean;
  /** The top-level lists while there is no account. */
  spare: AccountLists;
  /** Which top-level members the file holds. */
  present: { favorites: boolean; watched: boolean; accounts: boolean };
}

/** The sign-in form's line for accounts whose tokens the secret store did not give. */
export function unreadTokensText({ count, reason }: UnreadTokens): string {
  const kept = count === 1 ? "your account" : `your ${count} accounts`;
  return `${reason}. The settings file keeps ${kept}; sign in, or start the app again to read the secret store once more.`;
}

type TokenAnswer = { token: string } | "missing" | { unreachable: string };

/** The lists and the notices of `from`, and nothing else of it. */
function listsOf(from: AccountLists): AccountLists {
  return { favorites: from.favorites, watched: from.watched, ...noticesIn(from) };
}

export function createAccountSettings(store: SettingsStore, invoke: Call): AccountSettings {
  let mirror: Mirror | undefined;

  async function read(ops: StoreOperations): Promise<Mirror> {
    if (mirror) return mirror;
    const [credentials, favorites, watched, notifyJoinLeave, notifyAfter, accounts] = await Promise.all(
      [CREDENTIALS_KEY, FAVORITES_KEY, WATCHED_KEY, NOTIFY_JOIN_LEAVE_KEY, NOTIFY_AFTER_KEY, ACCOUNTS_KEY].map((key) =>
        ops.get(key),
      ),
    );
    const read = readAccounts({ credentials, favorites, watched, notifyJoinLeave, notifyAfter, accounts });
    mirror = {
      entries: read.entries,
      activeId: read.activeId,
      allView: read.allView,
      spare: listsOf(read),
      present: { favorites: favorites !== undefined, watched: watched !== undefined, accounts: accounts !== undefined },
    };
    return mirror;
  }

  // The first account at a URL has the URL's plain item; a further one its own.
  const loadToken = ({ apiUrl, account }: AccountKey) =>
    account === "" ? invoke("load_token", { apiUrl }) : invoke("load_account_token", { apiUrl, account });
  const storeToken = ({ apiUrl, account }: AccountKey, token: string) =>
    account === ""
      ? invoke("store_token", { apiUrl, token })
      : invoke("store_account_token", { apiUrl, account, token });
  const deleteToken = ({ apiUrl, account }: AccountKey) =>
    account === "" ? invoke("delete_token", { apiUrl }) : invoke("delete_account_token", { apiUrl, account });

  async function lookUp(entry: AccountEntry): Promise<TokenAnswer> {
    try {
      const token = await loadToken(accountKey(entry));
      return isNonEmptyText(token) ? { token } : "missing";
    } catch (failure) {
      // Without a reachable secret store the user signs in again; the account stays in the file.
      return { unreachable: errorText(failure) };
    }
  }

  /**
   * Writes what `next` changed from the mirror: only the members that
   * differ, so that those nothing changed stay as the file had them. Then saves,
   * and only then takes `next` as the mirror.
   */
  async function write(ops: StoreOperations, next: Mirror): Promise<void> {
    const last = mirror!;
    const active = next.entries.find((entry) => entry.id === next.activeId);
    const lastActive = last.entries.find((entry) => entry.id === last.activeId);
    if (active?.apiUrl !== lastActive?.apiUrl) {
      if (active) await ops.set(CREDENTIALS_KEY, { apiUrl: active.apiUrl });
      else await ops.remove(CREDENTIALS_KEY);
    }
    const present = { ...next.present };
    const first = next.entries[0];
    const lists = first ?? next.spare;
    const lastLists = last.entries[0] ?? last.spare;
    for (const [key, field] of [
      [FAVORITES_KEY, "favorites"],
      [WATCHED_KEY, "watched"],
    ] as const) {
      // Absent until there is something to keep: a file without lists gains no empty ones.
      const wanted = lists[field];
      if (wanted === lastLists[field] || (!present[field] && wanted.length === 0)) continue;
      await ops.set(key, wanted);
      present[field] = true;
    }
    for (const [key, field] of [
      [NOTIFY_JOIN_LEAVE_KEY, "notifyJoinLeave"],
      [NOTIFY_AFTER_KEY, "notifyAfter"],
    ] as const) {
      // Present only while it differs from its default.
      const wanted = lists[field];
      if (wanted === lastLists[field]) continue;
      if (wanted === undefined) await ops.remove(key);
      else await ops.set(key, wanted);
    }
    const member = accountsMember(next.entries, next.activeId, next.allView);
    if (member) {
      await ops.set(ACCOUNTS_KEY, member);
      present.accounts = true;
    } else if (present.accounts) {
      await ops.remove(ACCOUNTS_KEY);
      present.accounts = false;
    }
    await ops.save();
    mirror = { ...next, present };
  }

  const withEntry = (entries: AccountEntry[], id: string, change: Partial<AccountEntry>) =>
    entries.map((entry) => (entry.id === id ? { ...entry, ...change } : entry));

  async function saveLists(id: string, change: Partial<AccountLists>): Promise<void> {
    await store.inTurn(async (ops) => {
      const last = await read(ops);
      if (!last.entries.some((entry) => entry.id === id)) return;
      await write(ops, { ...last, entries: withEntry(last.entries, id, change) });
    });
  }

  return {
    loadAccounts: () =>
      store.inTurn(async (ops) => {
        const stored = await read(ops);
        const notice = await ops.notice();
        if (notice !== null) throw new Error(notice);
        const credentials = await ops.get(CREDENTIALS_KEY);
        const fileToken = isObject(credentials) && isNonEmptyText(credentials.token) ? credentials.token : null;
        const answer = (entry: AccountEntry): Promise<TokenAnswer> =>
          fileToken !== null && !stored.present.accounts && entry.id === stored.activeId
            ? moveTokenOutOfFile(ops, entry, fileToken)
            : lookUp(entry);
        // The first account alone, then the others together: a locked keyring
        // prompts once, and an absent or refused store answers for all of them.
        const answers: TokenAnswer[] = [];
        if (stored.entries.length > 0) {
          const [first, ...others] = stored.entries;
          const firstAnswer = await answer(first);
          const unreachable = typeof firstAnswer === "object" && "unreachable" in firstAnswer;
          answers.push(
            firstAnswer,
            ...(unreachable ? others.map(() => firstAnswer) : await Promise.all(others.map(answer))),
          );
        }

        // An account whose token is gone (not merely out of reach) can no
        // longer sign in: it leaves the list. A file without an "accounts"
        // member is left as it is: its one URL without a token means the
        // sign-in form, nothing more. A copy keyed by its place never had a
        // token here: it stays, to sign in again.
        const tokenless = (entry: AccountEntry, i: number) => answers[i] === "missing" && entry.keyedByOrder;
        const kept = stored.entries.filter((entry, i) => answers[i] !== "missing" || tokenless(entry, i));
        if (kept.length < stored.entries.length && stored.present.accounts) {
          const activeId = kept.some((entry) => entry.id === stored.activeId) ? stored.activeId : (kept[0]?.id ?? null);
          // What is shown is what counts; the next write tries again.
          await write(ops, { ...stored, entries: kept, activeId }).catch(() => undefined);
        }

        const accounts: LoadedAccount[] = [];
        stored.entries.forEach((entry, i) => {
          const answer = answers[i];
          if (!(typeof answer === "object" && "token" in answer) && !tokenless(entry, i)) return;
          const token = typeof answer === "object" && "token" in answer ? answer.token : null;
          const { id, apiUrl, name, keyed } = entry;
          accounts.push({ account: { id, apiUrl, token, keyed }, name, ...listsOf(entry) });
        });
        const now = mirror!;
        const activeId = accounts.some(({ account }) => account.id === now.activeId)
          ? now.activeId
          : (accounts[0]?.account.id ?? null);
        const unreachable = stored.entries.flatMap((entry, i) => {
          const answer = answers[i];
          return typeof answer === "object" && "unreachable" in answer ? [{ entry, reason: answer.unreachable }] : [];
        });
        const result: LoadedAccounts = { accounts, activeId, allView: now.allView, spare: now.spare };
        if (unreachable.length) {
          const [{ entry, reason }] = unreachable;
          result.unread = { count: unreachable.length, apiUrl: entry.apiUrl, reason };
        }
        return result;
      }),

    addAccount: (credentials) =>
      store.inTurn(async (ops) => {
        const last = await read(ops);
        const { apiUrl, token } = credentials;
        // A further account at a URL gets an item of its own; the URL's plain item stays with the first.
        const keyed = last.entries.some((entry) => entry.apiUrl === apiUrl && !entry.keyed);
        const id = nextAccountId(last.entries);
        // The token goes first: if the secret store refuses it, nothing is written.
        await storeToken(accountKey({ apiUrl, id, keyed }), token);
        const lists = last.entries.length === 0 ? last.spare : { favorites: [], watched: [] };
        const entry: AccountEntry = { id, apiUrl, name: null, keyed, keyedByOrder: false, ...lists };
        await write(ops, { ...last, entries: [...last.entries, entry], activeId: id });
        return { account: { id, apiUrl, token, keyed }, name: null, ...lists };
      }),

    replaceToken: (account, token) =>
      store.inTurn(async (ops) => {
        const last = await read(ops);
        // A token stored for an account gone from the file could never be reached again.
        if (!last.entries.some((entry) => entry.id === account.id && entry.apiUrl === account.apiUrl)) {
          throw new Error("This account is no longer signed in.");
        }
        await storeToken(accountKey(account), token);
        return { ...account, token };
      }),

    activateAccount: (id) =>
      store.inTurn(async (ops) => {
        const last = await read(ops);
        if (last.activeId === id || !last.entries.some((entry) => entry.id === id)) return;
        await write(ops, { ...last, activeId: id });
      }),

    removeAccount: (id, nextActiveId) =>
      store.inTurn(async (ops) => {
        const last = await read(ops);
        const gone = last.entries.find((entry) => entry.id === id);
        if (!gone) return;
        const entries = last.entries.filter((entry) => entry !== gone);
        const activeId = entries.some((entry) => entry.id === nextActiveId) ? nextActiveId : (entries[0]?.id ?? null);
        // The last account's lists stay for the next sign-in.
        const spare = entries.length === 0 ? listsOf(gone) : last.spare;
        await write(ops, { ...last, entries, activeId, allView: entries.length > 1 && last.allView, spare });
        // The file no longer names the account; a token left behind is unreachable.
        await deleteToken(accountKey(gone)).catch(() => undefined);
      }),

    renameAccount: (id, name) =>
      store.inTurn(async (ops) => {
        const last = await read(ops);
        await write(ops, { ...last, entries: withEntry(last.entries, id, { name }) });
      }),

    saveFavorites: (id, ids) => saveLists(id, { favorites: ids }),
    saveWatched: (id, ids) => saveLists(id, { watched: ids }),
    saveNotices: (id, notices) => {
      const { notifyJoinLeave, notifyAfter } = noticesIn(notices);
      return saveLists(id, { notifyJoinLeave, notifyAfter });
    },

    saveAllView: (on) =>
      store.inTurn(async (ops) => {
        const last = await read(ops);
        if (last.allView !== on) await write(ops, { ...last, allView: on });
      }),
  };

  /**
   * A token held in the file's "credentials" moves to the secret store.
   * If that fails the file keeps it and the next start retries; the account
   * is usable all the same.
   */
  async function moveTokenOutOfFile(ops: StoreOperations, entry: AccountEntry, token: string): Promise<TokenAnswer> {
    try {
      await storeToken(accountKey(entry), token);
      await ops.set(CREDENTIALS_KEY, { apiUrl: entry.apiUrl });
      await ops.save();
    } catch {
      // Usable all the same.
    }
    return { token };
  }
}
