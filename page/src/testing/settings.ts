// The settings as the screens' tests hand them to the page: in memory, each
// function a mock to look at or to make fail.

import { vi } from "vitest";
import type { Account, AccountLists, AccountNotices } from "../model/accounts";
import type { Notes } from "../model/notes";
import type { Credentials } from "../model/types";
import type { LoadedAccount } from "../native/accountSettings";
import type { Appearance, Settings } from "../native/settings";

export interface StoredSettings {
  /** The accounts signed in, in menu order; the first is active unless `activeId` says otherwise. */
  accounts?: (Credentials & AccountNotices & { name?: string | null; favorites?: string[]; watched?: string[] })[];
  activeId?: string;
  /** The notes by account id. */
  notes?: [string, Notes][];
  /** Signed out: the lists that the next sign-in takes. */
  favorites?: string[];
  watched?: string[];
  connectedOnly?: boolean;
  allView?: boolean;
  appearance?: Appearance;
}

/** Settings over what `stored` holds; the accounts get the ids "1", "2", … in order. */
export function fakeSettings(stored: StoredSettings = {}) {
  const loaded: LoadedAccount[] = (stored.accounts ?? []).map((entry, i) => ({
    account: {
      id: String(i + 1),
      apiUrl: entry.apiUrl,
      token: entry.token,
      keyed: stored.accounts!.slice(0, i).some((other) => other.apiUrl === entry.apiUrl),
    },
    name: entry.name ?? null,
    favorites: entry.favorites ?? (i === 0 ? (stored.favorites ?? []) : []),
    watched: entry.watched ?? (i === 0 ? (stored.watched ?? []) : []),
    ...(entry.notifyJoinLeave && { notifyJoinLeave: entry.notifyJoinLeave }),
    ...(entry.notifyAfter && { notifyAfter: entry.notifyAfter }),
  }));
  let spare: AccountLists = { favorites: stored.favorites ?? [], watched: stored.watched ?? [] };
  const signedIn: Account[] = loaded.map(({ account }) => account);
  const lists = new Map<string, AccountLists>(
    loaded.map(({ account, favorites, watched }) => [account.id, { favorites, watched }]),
  );
  let lastId = signedIn.length;
  return {
    loadAccounts: vi.fn(() =>
      Promise.resolve({
        accounts: loaded,
        activeId: loaded.length > 0 ? (stored.activeId ?? "1") : null,
        allView: stored.allView ?? false,
        spare,
      }),
    ),
    addAccount: vi.fn((credentials: Credentials): Promise<LoadedAccount> => {
      const account: Account = {
        id: String(++lastId),
        ...credentials,
        keyed: signedIn.some((other) => other.apiUrl === credentials.apiUrl),
      };
      const own = signedIn.length === 0 ? spare : { favorites: [], watched: [] };
      signedIn.push(account);
      lists.set(account.id, own);
      return Promise.resolve({ account, name: null, ...own });
    }),
    replaceToken: vi.fn((account: Account, token: string) => Promise.resolve({ ...account, token })),
    activateAccount: vi.fn((_: string) => Promise.resolve()),
    removeAccount: vi.fn((id: string, _next: string | null) => {
      const at = signedIn.findIndex((account) => account.id === id);
      if (at >= 0) signedIn.splice(at, 1);
      // The last account's lists stay for the next sign-in.
      if (signedIn.length === 0) spare = lists.get(id) ?? spare;
      lists.delete(id);
      return Promise.resolve();
    }),
    renameAccount: vi.fn((_: string, _name: string | null) => Promise.resolve()),
    saveFavorites: vi.fn((id: string, favorites: string[]) => {
      lists.set(id, { ...lists.get(id)!, favorites });
      return Promise.resolve();
    }),
    saveWatched: vi.fn((id: string, watched: string[]) => {
      lists.set(id, { ...lists.get(id)!, watched });
      return Promise.resolve();
    }),
    saveNotices: vi.fn((id: string, notices: AccountNotices) => {
      lists.set(id, { ...lists.get(id)!, ...notices });
      return Promise.resolve();
    }),
    saveAllView: vi.fn((_: boolean) => Promise.resolve()),
    loadNotes: vi.fn(() => Promise.resolve(new Map(stored.notes))),
    saveNotes: vi.fn((_: string, _notes: Notes) => Promise.resolve()),
    loadConnectedOnly: vi.fn(() => Promise.resolve(stored.connectedOnly ?? false)),
    saveConnectedOnly: vi.fn((_: boolean) => Promise.resolve()),
    loadAppearance: vi.fn(() => Promise.resolve(stored.appearance ?? "dark")),
    saveAppearance: vi.fn((_: Appearance) => Promise.resolve()),
  } satisfies Settings;
}

export type FakeSettings = ReturnType<typeof fakeSettings>;
