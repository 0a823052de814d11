import { describe, expect, it } from "vitest";
import { accountKey } from "../model/accounts";
import { NOTIFY_AFTER_KEY, NOTIFY_JOIN_LEAVE_KEY } from "./accountSettings";
import type { Call, CommandName, Commands } from "./commands";
import {
  ACCOUNTS_KEY,
  APPEARANCE_KEY,
  CONNECTED_ONLY_KEY,
  CREDENTIALS_KEY,
  FAVORITES_KEY,
  SETTINGS_FILE,
  WATCHED_KEY,
  createSettings,
} from "./settings";

type Handler<K extends CommandName> = (args: Commands[K]["args"]) => unknown;

/**
 * The native side as the settings functions see it: a key-value store whose
 * saved state is the "file", and a secret store keyed by API URL, and by
 * account id for an account's own item. Any command can be made to fail or to
 * answer late.
 */
class FakeNative {
  memory = new Map<string, unknown>();
  file: Record<string, unknown> | null = null;
  secrets = new Map<string, string>();
  /** The native side's line on a file it did not read; its first save clears it. */
  notice: string | null = null;
  failures: Partial<Record<CommandName, string>> = {};
  delays: Partial<Record<CommandName, (args: never) => number>> = {};
  calls: { command: CommandName; args: unknown }[] = [];
  private readonly rid = 7;

  constructor(file?: Record<string, unknown>) {
    if (file) {
      this.file = structuredClone(file);
      for (const [key, value] of Object.entries(file)) this.memory.set(key, structuredClone(value));
    }
  }

  private readonly handlers: { [K in CommandName]?: Handler<K> } = {
    "store:load": ({ path }) => {
      expect(path).toBe(SETTINGS_FILE);
      return this.rid;
    },
    "store:get": ({ rid, key }) => {
      expect(rid).toBe(this.rid);
      return this.memory.has(key) ? [structuredClone(this.memory.get(key)), true] : [null, false];
    },
    "store:set": ({ key, value }) => {
      this.memory.set(key, structuredClone(value));
      return null;
    },
    "store:delete": ({ key }) => this.memory.delete(key),
    "store:save": () => {
      this.file = Object.fromEntries(structuredClone([...this.memory]));
      this.notice = null;
      return null;
    },
    "store:notice": () => this.notice,
    store_token: ({ apiUrl, token }) => {
      this.secrets.set(apiUrl, token);
      return null;
    },
    load_token: ({ apiUrl }) => this.secrets.get(apiUrl) ?? null,
    delete_token: ({ apiUrl }) => {
      this.secrets.delete(apiUrl);
      return null;
    },
    store_account_token: ({ apiUrl, account, token }) => {
      this.secrets.set(`${apiUrl} #${account}`, token);
      return null;
    },
    load_account_token: ({ apiUrl, account }) => this.secrets.get(`${apiUrl} #${account}`) ?? null,
    delete_account_token: ({ apiUrl, account }) => {
      this.secrets.delete(`${apiUrl} #${account}`);
      return null;
    },
  };

  invoke: Call = (command, args) => {
    this.calls.push({ command, args });
    const delay = (this.delays[command] as ((a: unknown) => number) | undefined)?.(args) ?? 0;
    return new Promise((resolve, reject) => {
      setTimeout(() => {
        const failure = this.failures[command];
        if (failure !== undefined) return reject(failure);
        const handler = this.handlers[command] as ((a: unknown) => unknown) | undefined;
        if (!handler) return reject(`unexpected command ${command}`);
        resolve(handler(args) as never);
      }, delay);
    });
  };

  /** The same secrets as `secrets`, for a later run. */
  withSecrets(secrets: Map<string, string>): this {
    this.secrets = new Map(secrets);
    return this;
  }

  count(command: CommandName): number {
    return this.calls.filter((c) => c.command === command).length;
  }
}

/** The accounts as loadAccounts gives them: "id apiUrl token", keyed ones marked. */
async function loaded(native: FakeNative) {
  const result = await createSettings(native.invoke).loadAccounts();
  return {
    ...result,
    accounts: result.accounts.map(
      ({ account }) => `${account.id} ${account.apiUrl} ${account.token}${account.keyed ? " keyed" : ""}`,
    ),
  };
}

/** A file of two accounts at one URL, the second the active one, as the page writes it. */
function twoAccountsFile() {
  return {
    [CREDENTIALS_KEY]: { apiUrl: "https://m" },
    [FAVORITES_KEY]: ["p1"],
    [ACCOUNTS_KEY]: {
      active: "2",
      list: [
        { id: "1", apiUrl: "https://m", name: "Home" },
        { id: "2", apiUrl: "https://m", keyed: true, favorites: ["p1", "p2"], watched: ["p2"] },
      ],
    },
  };
}

describe("loadAccounts", () => {
  it("gives no account and empty lists on a first start, and writes nothing", async () => {
    const native = new FakeNative();
    await expect(createSettings(native.invoke).loadAccounts()).resolves.toEqual({
      accounts: [],
      activeId: null,
      allView: false,
      spare: { favorites: [], watched: [] },
    });
    expect(native.count("store:save")).toBe(0);
    expect(native.count("store:set")).toBe(0);
    expect(native.count("load_token")).toBe(0);
  });

  it.each([
    { name: "a text instead of an object", stored: "https://mesh.example.com" },
    { name: "an array", stored: ["https://mesh.example.com"] },
    { name: "null", stored: null },
    { name: "empty apiUrl, whatever else it holds", stored: { apiUrl: "", token: "vmp_x" } },
    { name: "apiUrl that is not text", stored: { apiUrl: 42, token: "vmp_x" } },
    { name: "no apiUrl", stored: { token: "vmp_x" } },
  ])("gives no account for $name, and the signed-out lists", async ({ stored }) => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: stored, [FAVORITES_KEY]: ["p1"], [WATCHED_KEY]: ["p2", 3] });
    native.secrets.set("https://mesh.example.com", "vmp_secret");
    const result = await loaded(native);
    expect(result.accounts).toEqual([]);
    expect(result.spare).toEqual({ favorites: ["p1"], watched: ["p2"] });
    expect(native.count("store_token")).toBe(0);
    expect(native.file).toEqual({ [CREDENTIALS_KEY]: stored, [FAVORITES_KEY]: ["p1"], [WATCHED_KEY]: ["p2", 3] });
  });

  it.each([
    { name: "a token in the secret store", secret: "vmp_secret", fail: false, expected: ["1 https://m vmp_secret"] },
    { name: "no token in the secret store", secret: undefined, fail: false, expected: [] },
    { name: "an empty token in the secret store", secret: "", fail: false, expected: [] },
    { name: "an unreachable secret store", secret: "vmp_secret", fail: true, expected: [] },
  ])("looks the one account's token up by URL, and leaves the file: $name", async ({ secret, fail, expected }) => {
    const file = { [CREDENTIALS_KEY]: { apiUrl: "https://m" }, [FAVORITES_KEY]: ["p1"] };
    const native = new FakeNative(file);
    if (secret !== undefined) native.secrets.set("https://m", secret);
    if (fail) native.failures.load_token = "secret service unavailable";
    const result = await loaded(native);
    expect(result.accounts).toEqual(expected);
    expect(native.calls.find((c) => c.command === "load_token")?.args).toEqual({ apiUrl: "https://m" });
    expect(native.file).toEqual(file);
    expect(result.unread).toEqual(
      fail ? { count: 1, apiUrl: "https://m", reason: "secret service unavailable" } : undefined,
    );
  });

  it.each([
    // The first refusal answers for the second: a locked keyring is not asked twice.
    {
      name: "both",
      fails: ["load_token", "load_account_token"],
      accounts: [],
      unread: { count: 2, reason: "plain gone" },
      asked: 1,
    },
    {
      name: "the second's",
      fails: ["load_account_token"],
      accounts: ["1 https://m vmp_home"],
      unread: { count: 1, reason: "keyed gone" },
      asked: 2,
    },
    {
      name: "neither",
      fails: [],
      accounts: ["1 https://m vmp_home", "2 https://m vmp_work keyed"],
      unread: undefined,
      asked: 2,
    },
  ] as const)(
    "an account whose token the secret store did not give is counted as unread, and kept: $name",
    async (row) => {
      const file = twoAccountsFile();
      const native = new FakeNative(file);
      native.secrets.set("https://m", "vmp_home");
      native.secrets.set("https://m #2", "vmp_work");
      const reasons = { load_token: "plain gone", load_account_token: "keyed gone" } as const;
      for (const command of row.fails) native.failures[command] = reasons[command];
      const result = await loaded(native);
      expect(result.accounts).toEqual(row.accounts);
      expect(result.unread).toEqual(row.unread && { ...row.unread, apiUrl: "https://m" });
      expect(native.count("load_token") + native.count("load_account_token")).toBe(row.asked);
      expect(native.file).toEqual(file);
    },
  );

  it("gives the one account its lists, the favourites as stored and the texts among the watched ids", async () => {
    const native = new FakeNative({
      [CREDENTIALS_KEY]: { apiUrl: "https://m" },
      [FAVORITES_KEY]: [3, "p1", "p1"],
      [WATCHED_KEY]: ["p1", 2, null, "p4"],
    });
    native.secrets.set("https://m", "vmp_x");
    const result = await createSettings(native.invoke).loadAccounts();
    expect(result.accounts[0].favorites).toEqual([3, "p1", "p1"]);
    expect(result.accounts[0].watched).toEqual(["p1", "p4"]);
    expect(result.activeId).toBe(result.accounts[0].account.id);
  });

  it("moves a token found in the file into the secret store", async () => {
    const native = new FakeNative({
      [CREDENTIALS_KEY]: { apiUrl: "https://m", token: "vmp_old" },
      [FAVORITES_KEY]: ["p1"],
    });
    expect((await loaded(native)).accounts).toEqual(["1 https://m vmp_old"]);
    expect(native.secrets.get("https://m")).toBe("vmp_old");
    expect(native.file).toEqual({ [CREDENTIALS_KEY]: { apiUrl: "https://m" }, [FAVORITES_KEY]: ["p1"] });
    expect(native.count("load_token")).toBe(0);
  });

  it.each(["store_token", "store:set", "store:save"] as const)(
    "gives the account, and the file keeps the token, when the move fails at %s",
    async (step) => {
      const stored = { apiUrl: "https://m", token: "vmp_old" };
      const native = new FakeNative({ [CREDENTIALS_KEY]: stored });
      native.failures[step] = "refused";
      expect((await loaded(native)).accounts).toEqual(["1 https://m vmp_old"]);
      expect(native.file).toEqual({ [CREDENTIALS_KEY]: stored });
    },
  );

  it("fails with the text of a failed read", async () => {
    const native = new FakeNative();
    native.failures["store:get"] = "store is gone";
    await expect(createSettings(native.invoke).loadAccounts()).rejects.toBe("store is gone");
  });

  it("looks each account's token up in its own item and gives each its lists", async () => {
    const native = new FakeNative(twoAccountsFile());
    native.secrets.set("https://m", "vmp_home");
    native.secrets.set("https://m #2", "vmp_work");
    const result = await createSettings(native.invoke).loadAccounts();
    expect(result.accounts).toEqual([
      {
        account: { id: "1", apiUrl: "https://m", token: "vmp_home", keyed: false },
        name: "Home",
        favorites: ["p1"],
        watched: [],
      },
      {
        account: { id: "2", apiUrl: "https://m", token: "vmp_work", keyed: true },
        name: null,
        favorites: ["p1", "p2"],
        watched: ["p2"],
      },
    ]);
    expect(result.activeId).toBe("2");
    expect(native.count("store:save")).toBe(0);
  });

  it("drops an account whose token is gone, from the file too, and the next one is active", async () => {
    const native = new FakeNative(twoAccountsFile());
    native.secrets.set("https://m", "vmp_home");
    const result = await loaded(native);
    expect(result.accounts).toEqual(["1 https://m vmp_home"]);
    expect(result.activeId).toBe("1");
    // One account at the URL's own item: the file needs no "accounts" member.
    expect(native.file).toEqual({ [CREDENTIALS_KEY]: { apiUrl: "https://m" }, [FAVORITES_KEY]: ["p1"] });
  });

  it("keeps an account whose token is out of reach in the file, without giving it", async () => {
    const file = twoAccountsFile();
    const native = new FakeNative(file);
    native.secrets.set("https://m", "vmp_home");
    native.failures.load_account_token = "locked";
    const result = await loaded(native);
    expect(result.accounts).toEqual(["1 https://m vmp_home"]);
    expect(result.activeId).toBe("1");
    expect(native.file).toEqual(file);
  });
});

describe("addAccount", () => {
  const record = { apiUrl: "https://m", token: "vmp_new" };

  it("keeps the token out of the file, which names only the URL, and gives the signed-out lists", async () => {
    const native = new FakeNative({ other: { kept: true }, [FAVORITES_KEY]: ["p1"] });
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    const added = await settings.addAccount(record);
    expect(added).toEqual({
      account: { id: "1", apiUrl: "https://m", token: "vmp_new", keyed: false },
      name: null,
      favorites: ["p1"],
      watched: [],
    });
    expect(native.secrets.get("https://m")).toBe("vmp_new");
    expect(native.file).toEqual({
      other: { kept: true },
      [FAVORITES_KEY]: ["p1"],
      [CREDENTIALS_KEY]: { apiUrl: "https://m" },
    });
    expect(JSON.stringify(native.file)).not.toContain("vmp_new");
  });

  it.each(["store_token", "store:set", "store:save"] as const)(
    "fails with the text of %s and writes nothing",
    async (step) => {
      const native = new FakeNative();
      native.failures[step] = `${step} failed`;
      await expect(createSettings(native.invoke).addAccount(record)).rejects.toBe(`${step} failed`);
      expect(native.file).toBeNull();
      if (step === "store_token") expect(native.count("store:set")).toBe(0);
    },
  );

  it("gives a second account at the same URL an item of its own and lists the accounts", async () => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "https://m" }, [FAVORITES_KEY]: ["p1"] });
    native.secrets.set("https://m", "vmp_first");
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    const added = await settings.addAccount({ apiUrl: "https://m", token: "vmp_second" });
    expect(added).toEqual({
      account: { id: "2", apiUrl: "https://m", token: "vmp_second", keyed: true },
      name: null,
      favorites: [],
      watched: [],
    });
    expect(native.secrets).toEqual(
      new Map([
        ["https://m", "vmp_first"],
        ["https://m #2", "vmp_second"],
      ]),
    );
    expect(native.file).toEqual({
      [CREDENTIALS_KEY]: { apiUrl: "https://m" },
      [FAVORITES_KEY]: ["p1"],
      [ACCOUNTS_KEY]: {
        active: "2",
        list: [
          { id: "1", apiUrl: "https://m" },
          { id: "2", apiUrl: "https://m", keyed: true, favorites: [], watched: [] },
        ],
      },
    });
  });

  it("gives an account at another URL that URL's own item, and names it in the credentials", async () => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "https://m" } });
    native.secrets.set("https://m", "vmp_first");
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    await settings.addAccount({ apiUrl: "https://n", token: "vmp_n" });
    expect(native.secrets.get("https://n")).toBe("vmp_n");
    expect(native.file![CREDENTIALS_KEY]).toEqual({ apiUrl: "https://n" });
    expect((native.file![ACCOUNTS_KEY] as { active: string }).active).toBe("2");
  });
});

describe("removeAccount", () => {
  it("of the only account removes the URL and the token and leaves the lists", async () => {
    const native = new FakeNative({
      [CREDENTIALS_KEY]: { apiUrl: "https://m" },
      [FAVORITES_KEY]: ["p1"],
      [WATCHED_KEY]: ["p1"],
    });
    native.secrets.set("https://m", "vmp_x");
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    await settings.removeAccount("1", null);
    expect(native.file).toEqual({ [FAVORITES_KEY]: ["p1"], [WATCHED_KEY]: ["p1"] });
    expect(native.secrets.size).toBe(0);
    // The next sign-in takes the lists.
    expect((await settings.addAccount({ apiUrl: "https://n", token: "t" })).favorites).toEqual(["p1"]);
  });

  it("ignores a failure of the secret store once the file is written", async () => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "https://m" } });
    native.secrets.set("https://m", "vmp_x");
    native.failures.delete_token = "locked";
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    await expect(settings.removeAccount("1", null)).resolves.toBeUndefined();
    expect(native.file).toEqual({});
  });

  it.each(["store:delete", "store:save"] as const)("fails with the text of %s and keeps the token", async (step) => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "https://m" } });
    native.secrets.set("https://m", "vmp_x");
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    native.failures[step] = `${step} failed`;
    await expect(settings.removeAccount("1", null)).rejects.toBe(`${step} failed`);
    expect(native.count("delete_token")).toBe(0);
    expect(native.secrets.get("https://m")).toBe("vmp_x");
  });

  it("of the first of two moves the other's lists to the top and leaves the other's item alone", async () => {
    const native = new FakeNative(twoAccountsFile());
    native.secrets.set("https://m", "vmp_home");
    native.secrets.set("https://m #2", "vmp_work");
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    await settings.removeAccount("1", "2");
    expect(native.secrets).toEqual(new Map([["https://m #2", "vmp_work"]]));
    // Still keyed by its id: the file goes on listing it.
    expect(native.file).toEqual({
      [CREDENTIALS_KEY]: { apiUrl: "https://m" },
      [FAVORITES_KEY]: ["p1", "p2"],
      [WATCHED_KEY]: ["p2"],
      [ACCOUNTS_KEY]: { active: "2", list: [{ id: "2", apiUrl: "https://m", keyed: true }] },
    });
    const again = await loaded(new FakeNative(native.file!).withSecrets(native.secrets));
    expect(again.accounts).toEqual(["2 https://m vmp_work keyed"]);
  });

  it("of the second of two leaves the file of one account, without any of its ids", async () => {
    const native = new FakeNative(twoAccountsFile());
    native.secrets.set("https://m", "vmp_home");
    native.secrets.set("https://m #2", "vmp_work");
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    await settings.removeAccount("2", "1");
    expect(native.secrets).toEqual(new Map([["https://m", "vmp_home"]]));
    expect(native.file).toEqual({ [CREDENTIALS_KEY]: { apiUrl: "https://m" }, [FAVORITES_KEY]: ["p1"] });
  });
});

describe("a hand-edited file that would have two accounts share a key", () => {
  // Secrets: "https://m" is the URL's plain item, "https://m #N" account N's own.
  it.each<{ name: string; list: { id: string; keyed?: unknown }[]; secrets: Record<string, string>; loaded: string[] }>(
    [
      {
        name: '"keyed" as a text',
        list: [{ id: "1" }, { id: "2", keyed: "true" }],
        secrets: { "https://m": "vmp_home", "https://m #2": "vmp_work" },
        loaded: ["1 https://m vmp_home", "2 https://m vmp_work keyed"],
      },
      {
        name: '"keyed" as false',
        list: [{ id: "1" }, { id: "2", keyed: false }],
        secrets: { "https://m": "vmp_home", "https://m #2": "vmp_work" },
        loaded: ["1 https://m vmp_home", "2 https://m vmp_work keyed"],
      },
      {
        name: "a copied entry without its own token: given without one, to sign in again",
        list: [{ id: "1" }, { id: "2" }],
        secrets: { "https://m": "vmp_home" },
        loaded: ["1 https://m vmp_home", "2 https://m null keyed"],
      },
      {
        name: "the plain one after a keyed one",
        list: [{ id: "1" }, { id: "2", keyed: true }, { id: "3", keyed: 1 }],
        secrets: { "https://m": "vmp_home", "https://m #2": "vmp_work", "https://m #3": "vmp_lab" },
        loaded: ["1 https://m vmp_home", "2 https://m vmp_work keyed", "3 https://m vmp_lab keyed"],
      },
      {
        name: "the first entry keyed when it need not be: the later plain one shares nothing",
        list: [{ id: "1", keyed: true }, { id: "2" }],
        secrets: { "https://m #1": "vmp_home", "https://m": "vmp_work" },
        loaded: ["1 https://m vmp_home keyed", "2 https://m vmp_work"],
      },
    ],
  )("$name", async ({ list, secrets, loaded: expected }) => {
    const file = {
      [CREDENTIALS_KEY]: { apiUrl: "https://m" },
      [ACCOUNTS_KEY]: { active: "1", list: list.map((entry) => ({ ...entry, apiUrl: "https://m" })) },
    };
    const native = new FakeNative(file).withSecrets(new Map(Object.entries(secrets)));
    const settings = createSettings(native.invoke);
    const result = await settings.loadAccounts();
    expect(
      result.accounts.map(
        ({ account }) => `${account.id} ${account.apiUrl} ${account.token}${account.keyed ? " keyed" : ""}`,
      ),
    ).toEqual(expected);
    // One lookup of the URL's plain item, and a key of its own, token and kept list, for each account.
    expect(native.count("load_token")).toBe(1);
    const keys = result.accounts.map(({ account }) => JSON.stringify(accountKey(account)));
    expect(new Set(keys).size).toBe(keys.length);
    // Nothing is written: the next start finds every entry the same way.
    expect(native.count("store:save")).toBe(0);

    // Every entry but the plain item's holder goes without touching that item.
    const holder = list.find((entry) => entry.keyed !== true)!.id;
    for (const { id } of list.filter((entry) => entry.id !== holder)) await settings.removeAccount(id, holder);
    expect(native.count("delete_token")).toBe(0);
    expect(native.secrets.get("https://m")).toBe(secrets["https://m"]);
    // The holder is left, still with the URL's plain item.
    const again = await createSettings(new FakeNative(native.file!).withSecrets(native.secrets).invoke).loadAccounts();
    expect(again.accounts.map(({ account }) => [account.token, account.keyed])).toEqual([
      [secrets["https://m"], false],
    ]);
  });

  const copiedFile = {
    [CREDENTIALS_KEY]: { apiUrl: "https://m" },
    [ACCOUNTS_KEY]: {
      active: "1",
      list: [
        { id: "1", apiUrl: "https://m" },
        { id: "2", apiUrl: "https://m", name: "Copy" },
      ],
    },
  };
  const nextStart = (native: FakeNative) => loaded(new FakeNative(native.file!).withSecrets(native.secrets));

  it("keeps a copy without a token unmarked through writes, and signing it in again fills its own item", async () => {
    const native = new FakeNative(copiedFile).withSecrets(new Map([["https://m", "vmp_home"]]));
    const settings = createSettings(native.invoke);
    const copy = (await settings.loadAccounts()).accounts[1].account;
    await settings.activateAccount("2");
    await settings.saveFavorites("2", ["p1"]);
    const entries = (native.file![ACCOUNTS_KEY] as { list: Record<string, unknown>[] }).list;
    expect(entries[1]).toEqual({ id: "2", apiUrl: "https://m", name: "Copy", favorites: ["p1"], watched: [] });
    expect((await nextStart(native)).accounts).toEqual(["1 https://m vmp_home", "2 https://m null keyed"]);

    await expect(settings.replaceToken(copy, "vmp_copy")).resolves.toEqual({ ...copy, token: "vmp_copy" });
    expect(native.calls.filter((c) => c.command.endsWith("_token") && c.command !== "load_token")).toEqual([
      { command: "load_account_token", args: { apiUrl: "https://m", account: "2" } },
      { command: "store_account_token", args: { apiUrl: "https://m", account: "2", token: "vmp_copy" } },
    ]);
    expect(native.secrets.get("https://m")).toBe("vmp_home");
    expect((await nextStart(native)).accounts).toEqual(["1 https://m vmp_home", "2 https://m vmp_copy keyed"]);
  });

  it("marks a copy keyed once the entry before it is gone, so that it never takes the URL's plain item", async () => {
    const native = new FakeNative(copiedFile).withSecrets(new Map([["https://m", "vmp_home"]]));
    // The plain item outlives the sign-out: its deletion fails.
    native.failures.delete_token = "locked";
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    await settings.removeAccount("1", "2");
    expect(native.secrets.get("https://m")).toBe("vmp_home");
    expect(native.file![ACCOUNTS_KEY]).toEqual({
      active: "2",
      list: [{ id: "2", apiUrl: "https://m", name: "Copy", keyed: true }],
    });
    // A keyed account without its token: it leaves, as any whose token is gone.
    expect((await nextStart(native)).accounts).toEqual([]);
  });
});

describe("the other account changes", () => {
  async function twoAccounts() {
    const native = new FakeNative(twoAccountsFile());
    native.secrets.set("https://m", "vmp_home");
    native.secrets.set("https://m #2", "vmp_work");
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    return { native, settings };
  }
  const entries = (native: FakeNative) => (native.file![ACCOUNTS_KEY] as { list: unknown[] }).list;

  it("keeps the first account's lists at the top and the others' in their entries", async () => {
    const { native, settings } = await twoAccounts();
    await settings.saveFavorites("1", ["a"]);
    await settings.saveWatched("2", ["b"]);
    expect(native.file![FAVORITES_KEY]).toEqual(["a"]);
    expect(native.file![WATCHED_KEY]).toBeUndefined();
    expect(entries(native)[1]).toEqual({
      id: "2",
      apiUrl: "https://m",
      keyed: true,
      favorites: ["p1", "p2"],
      watched: ["b"],
    });
  });

  it("names, activates and keeps the view, and a name removed goes from the file", async () => {
    const { native, settings } = await twoAccounts();
    await settings.renameAccount("2", "Work");
    await settings.activateAccount("1");
    await settings.saveAllView(true);
    await settings.renameAccount("1", null);
    expect(native.file![ACCOUNTS_KEY]).toMatchObject({ active: "1", view: "all" });
    expect(entries(native).map((entry) => (entry as { name?: string }).name)).toEqual([undefined, "Work"]);
    expect((await loaded(new FakeNative(native.file!).withSecrets(native.secrets))).allView).toBe(true);
  });

  it("leaves the last list in the file when saves overlap", async () => {
    const { native, settings } = await twoAccounts();
    // The first list reaches the store last unless the calls wait their turn.
    native.delays["store:set"] = ({ value }: { value: unknown }) =>
      JSON.stringify(value).includes('"a"') && !JSON.stringify(value).includes('"b"') ? 30 : 0;
    await Promise.all([settings.saveFavorites("2", ["a"]), settings.saveFavorites("2", ["a", "b"])]);
    expect((entries(native)[1] as { favorites: string[] }).favorites).toEqual(["a", "b"]);
  });

  it("keeps its turn after an earlier call failed", async () => {
    const native = new FakeNative();
    native.failures.store_token = "locked";
    const settings = createSettings(native.invoke);
    const failing = settings.addAccount({ apiUrl: "https://m", token: "t" });
    const later = settings.saveConnectedOnly(true);
    await expect(failing).rejects.toBe("locked");
    await expect(later).resolves.toBeUndefined();
    expect(native.file).toEqual({ [CONNECTED_ONLY_KEY]: true });
  });
});

describe("what an account asks to be notified of", () => {
  const withSecrets = (file: Record<string, unknown>) =>
    new FakeNative(file).withSecrets(
      new Map([
        ["https://m", "vmp_home"],
        ["https://m #2", "vmp_work"],
      ]),
    );
  const noticesOf = async (native: FakeNative) =>
    (await createSettings(native.invoke).loadAccounts()).accounts.map(({ notifyJoinLeave, notifyAfter }) => ({
      notifyJoinLeave,
      notifyAfter,
    }));
  const oneAccount = { [CREDENTIALS_KEY]: { apiUrl: "https://m" } };

  it.each<[string, Record<string, unknown>, { notifyJoinLeave?: true; notifyAfter?: number }[]]>([
    ["absent: off and at once", oneAccount, [{}]],
    [
      "the first account's at the top",
      { ...oneAccount, notifyJoinLeave: true, notifyAfter: 5 },
      [{ notifyJoinLeave: true, notifyAfter: 5 }],
    ],
    ["a value the menu does not offer is the default", { ...oneAccount, notifyJoinLeave: "yes", notifyAfter: 3 }, [{}]],
    [
      "a further account's in its entry",
      {
        ...twoAccountsFile(),
        [ACCOUNTS_KEY]: {
          active: "1",
          list: [
            // The first account's entry holds none: the top-level members are its.
            { id: "1", apiUrl: "https://m", notifyJoinLeave: true },
            { id: "2", apiUrl: "https://m", keyed: true, notifyJoinLeave: true, notifyAfter: 15 },
          ],
        },
      },
      [{}, { notifyJoinLeave: true, notifyAfter: 15 }],
    ],
  ])("reads %s", async (_, file, expected) => {
    expect(await noticesOf(withSecrets(file))).toEqual(expected);
  });

  it("writes nothing for a file without them that only loads, and a default choice leaves the file", async () => {
    const native = withSecrets(twoAccountsFile());
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    expect(native.file).toEqual(twoAccountsFile());
    await settings.saveNotices("1", { notifyJoinLeave: true, notifyAfter: 2 });
    await settings.saveNotices("2", { notifyAfter: 5 });
    expect(native.file![NOTIFY_JOIN_LEAVE_KEY]).toBe(true);
    expect(native.file![NOTIFY_AFTER_KEY]).toBe(2);
    expect((native.file![ACCOUNTS_KEY] as { list: unknown[] }).list).toEqual([
      { id: "1", apiUrl: "https://m", name: "Home" },
      { id: "2", apiUrl: "https://m", keyed: true, favorites: ["p1", "p2"], watched: ["p2"], notifyAfter: 5 },
    ]);
    await settings.saveNotices("1", {});
    await settings.saveNotices("2", {});
    expect(native.file).toEqual(twoAccountsFile());
  });

  it("moves a further account's to the top when it becomes the first, and keeps the last one's for the next sign-in", async () => {
    const native = withSecrets(twoAccountsFile());
    const settings = createSettings(native.invoke);
    await settings.loadAccounts();
    await settings.saveNotices("2", { notifyJoinLeave: true });
    await settings.removeAccount("1", "2");
    expect(native.file![NOTIFY_JOIN_LEAVE_KEY]).toBe(true);
    expect(await noticesOf(new FakeNative(native.file!).withSecrets(native.secrets))).toEqual([
      { notifyJoinLeave: true },
    ]);
    await settings.removeAccount("2", null);
    const added = await settings.addAccount({ apiUrl: "https://other", token: "vmp_new" });
    expect(added.notifyJoinLeave).toBe(true);
  });
});

describe("connected only", () => {
  it.each([
    { name: "absent", file: {}, expected: false },
    { name: "true", file: { [CONNECTED_ONLY_KEY]: true }, expected: true },
    { name: "false", file: { [CONNECTED_ONLY_KEY]: false }, expected: false },
    { name: "the text true", file: { [CONNECTED_ONLY_KEY]: "true" }, expected: false },
    { name: "the number 1", file: { [CONNECTED_ONLY_KEY]: 1 }, expected: false },
  ])("loadConnectedOnly with $name, and the file stays as it was", async ({ file, expected }) => {
    const native = new FakeNative(file);
    await expect(createSettings(native.invoke).loadConnectedOnly()).resolves.toBe(expected);
    expect(native.calls.map((c) => c.command)).toEqual(["store:load", "store:get"]);
    expect(native.file).toEqual(file);
  });

  it("saveConnectedOnly writes the member and keeps the others", async () => {
    const native = new FakeNative({ [FAVORITES_KEY]: ["p1"], other: { kept: true } });
    await createSettings(native.invoke).saveConnectedOnly(true);
    expect(native.file).toEqual({ [FAVORITES_KEY]: ["p1"], other: { kept: true }, [CONNECTED_ONLY_KEY]: true });
  });

  it("leaves the last choice in the file when saves overlap", async () => {
    const native = new FakeNative();
    // The first choice reaches the store last unless the calls wait their turn.
    native.delays["store:set"] = ({ value }: { value: unknown }) => (value === true ? 30 : 0);
    const settings = createSettings(native.invoke);
    await Promise.all([settings.saveConnectedOnly(true), settings.saveConnectedOnly(false)]);
    expect(native.file).toEqual({ [CONNECTED_ONLY_KEY]: false });
  });
});

describe("a settings file the native side did not read", () => {
  const line =
    "The settings file /home/u/settings.json was not read (it is over 16 MiB); the next save keeps it as /home/u/settings.json.corrupt.";

  it("fails loadAccounts with its line; a sign-in then saves, and a later start is told nothing", async () => {
    const native = new FakeNative();
    native.notice = line;
    const settings = createSettings(native.invoke);
    await expect(settings.loadAccounts()).rejects.toThrow(line);
    await expect(settings.loadConnectedOnly()).resolves.toBe(false);

    await settings.addAccount({ apiUrl: "https://m", token: "t" });
    expect(native.file).toEqual({ [CREDENTIALS_KEY]: { apiUrl: "https://m" } });
    expect(native.secrets).toEqual(new Map([["https://m", "t"]]));
    await expect(createSettings(native.invoke).loadAccounts()).resolves.toMatchObject({ activeId: "1" });
  });
});

describe("opening the store", () => {
  it("opens once for overlapping first calls", async () => {
    const native = new FakeNative();
    native.delays["store:load"] = () => 20;
    const settings = createSettings(native.invoke);
    await Promise.all([settings.loadAccounts(), settings.loadConnectedOnly(), settings.saveConnectedOnly(true)]);
    await settings.loadAccounts();
    expect(native.count("store:load")).toBe(1);
  });

  it("fails every function with the same text once opening failed", async () => {
    const native = new FakeNative();
    native.failures["store:load"] = "no data directory";
    const settings = createSettings(native.invoke);
    const results: PromiseSettledResult<unknown>[] = await Promise.allSettled([
      settings.loadAccounts(),
      settings.loadConnectedOnly(),
      settings.addAccount({ apiUrl: "https://m", token: "t" }),
    ]);
    delete native.failures["store:load"];
    results.push(
      ...(await Promise.allSettled([settings.removeAccount("1", null), settings.saveFavorites("1", ["x"])])),
    );
    expect(results.map((r) => r.status === "rejected" && r.reason)).toEqual(Array(5).fill("no data directory"));
    expect(native.count("store:load")).toBe(1);
    expect(native.calls.map((c) => c.command)).toEqual(["store:load"]);
  });
});

describe("appearance", () => {
  it.each([
    { name: "absent", file: {}, expected: "dark" },
    { name: "follow", file: { [APPEARANCE_KEY]: "follow" }, expected: "follow" },
    { name: "dark", file: { [APPEARANCE_KEY]: "dark" }, expected: "dark" },
    { name: "another text", file: { [APPEARANCE_KEY]: "light" }, expected: "dark" },
    { name: "true", file: { [APPEARANCE_KEY]: true }, expected: "dark" },
  ])("loadAppearance with $name, and the file stays as it was", async ({ file, expected }) => {
    const native = new FakeNative(file);
    await expect(createSettings(native.invoke).loadAppearance()).resolves.toBe(expected);
    expect(native.calls.map((c) => c.command)).toEqual(["store:load", "store:get"]);
    expect(native.file).toEqual(file);
  });

  const others = { [FAVORITES_KEY]: ["p1"], other: { kept: true } };
  it.each([
    { name: "dark in a file without the member", file: others, choice: "dark", written: null },
    { name: "follow in a file without the member", file: others, choice: "follow", written: "follow" },
    { name: "dark after follow", file: { ...others, [APPEARANCE_KEY]: "follow" }, choice: "dark", written: "dark" },
    { name: "follow again", file: { ...others, [APPEARANCE_KEY]: "follow" }, choice: "follow", written: null },
    { name: "dark again", file: { ...others, [APPEARANCE_KEY]: "dark" }, choice: "dark", written: null },
    { name: "dark over another text", file: { ...others, [APPEARANCE_KEY]: 7 }, choice: "dark", written: "dark" },
  ] as const)("saveAppearance: $name", async ({ file, choice, written }) => {
    const native = new FakeNative(file);
    await createSettings(native.invoke).saveAppearance(choice);
    if (written === null) {
      // Nothing changed: the file is not written at all.
      expect(native.calls.map((c) => c.command)).toEqual(["store:load", "store:get"]);
      expect(native.file).toEqual(file);
    } else {
      expect(native.file).toEqual({ ...file, [APPEARANCE_KEY]: written });
    }
  });
});
