import { describe, expect, it } from "vitest";
import type { Call, CommandName, Commands } from "./commands";
import {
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
 * saved state is the "file", and a secret store keyed by API URL. Any command
 * can be made to fail or to answer late.
 */
class FakeNative {
  memory = new Map<string, unknown>();
  file: Record<string, unknown> | null = null;
  secrets = new Map<string, string>();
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
      return null;
    },
    store_token: ({ apiUrl, token }) => {
      this.secrets.set(apiUrl, token);
      return null;
    },
    load_token: ({ apiUrl }) => this.secrets.get(apiUrl) ?? null,
    delete_token: ({ apiUrl }) => {
      this.secrets.delete(apiUrl);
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

  count(command: CommandName): number {
    return this.calls.filter((c) => c.command === command).length;
  }
}

describe("loadCredentials", () => {
  it("gives none and an empty list on a first start, and writes nothing", async () => {
    const native = new FakeNative();
    const settings = createSettings(native.invoke);
    await expect(Promise.all([settings.loadCredentials(), settings.loadFavorites()])).resolves.toEqual([null, []]);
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
  ])("gives none for $name", async ({ stored }) => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: stored });
    native.secrets.set("https://mesh.example.com", "vmp_secret");
    await expect(createSettings(native.invoke).loadCredentials()).resolves.toBeNull();
    expect(native.count("store_token")).toBe(0);
    expect(native.file).toEqual({ [CREDENTIALS_KEY]: stored });
  });

  it.each([
    {
      name: "a token in the secret store",
      secret: "vmp_secret",
      fail: false,
      expected: { apiUrl: "https://m", token: "vmp_secret" },
    },
    { name: "no token in the secret store", secret: undefined, fail: false, expected: null },
    { name: "an empty token in the secret store", secret: "", fail: false, expected: null },
    { name: "an unreachable secret store", secret: "vmp_secret", fail: true, expected: null },
  ])("looks the token up by URL: $name", async ({ secret, fail, expected }) => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "https://m" } });
    if (secret !== undefined) native.secrets.set("https://m", secret);
    if (fail) native.failures.load_token = "secret service unavailable";
    await expect(createSettings(native.invoke).loadCredentials()).resolves.toEqual(expected);
    expect(native.calls.find((c) => c.command === "load_token")?.args).toEqual({ apiUrl: "https://m" });
  });

  it("moves a token found in the file into the secret store", async () => {
    const native = new FakeNative({
      [CREDENTIALS_KEY]: { apiUrl: "https://m", token: "vmp_old" },
      [FAVORITES_KEY]: ["p1"],
    });
    await expect(createSettings(native.invoke).loadCredentials()).resolves.toEqual({
      apiUrl: "https://m",
      token: "vmp_old",
    });
    expect(native.secrets.get("https://m")).toBe("vmp_old");
    expect(native.file).toEqual({ [CREDENTIALS_KEY]: { apiUrl: "https://m" }, [FAVORITES_KEY]: ["p1"] });
    expect(native.count("load_token")).toBe(0);
  });

  it.each(["store_token", "store:set", "store:save"] as const)(
    "gives the record, and the file keeps the token, when the move fails at %s",
    async (step) => {
      const stored = { apiUrl: "https://m", token: "vmp_old" };
      const native = new FakeNative({ [CREDENTIALS_KEY]: stored });
      native.failures[step] = "refused";
      await expect(createSettings(native.invoke).loadCredentials()).resolves.toEqual(stored);
      expect(native.file).toEqual({ [CREDENTIALS_KEY]: stored });
    },
  );

  it("fails with the text of a failed read", async () => {
    const native = new FakeNative();
    native.failures["store:get"] = "store is gone";
    await expect(createSettings(native.invoke).loadCredentials()).rejects.toBe("store is gone");
  });
});

describe("saveCredentials", () => {
  const record = { apiUrl: "https://m", token: "vmp_new" };

  it("keeps the token out of the file", async () => {
    const native = new FakeNative({ other: { kept: true } });
    await createSettings(native.invoke).saveCredentials(record);
    expect(native.secrets.get("https://m")).toBe("vmp_new");
    expect(native.file).toEqual({ other: { kept: true }, [CREDENTIALS_KEY]: { apiUrl: "https://m" } });
    expect(JSON.stringify(native.file)).not.toContain("vmp_new");
  });

  it.each(["store_token", "store:set", "store:save"] as const)(
    "fails with the text of %s and writes nothing",
    async (step) => {
      const native = new FakeNative();
      native.failures[step] = `${step} failed`;
      await expect(createSettings(native.invoke).saveCredentials(record)).rejects.toBe(`${step} failed`);
      expect(native.file).toBeNull();
      if (step === "store_token") expect(native.count("store:set")).toBe(0);
    },
  );
});

describe("clearCredentials", () => {
  it("removes the URL and the token and leaves the favourites", async () => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "https://m" }, [FAVORITES_KEY]: ["p1"] });
    native.secrets.set("https://m", "vmp_x");
    await createSettings(native.invoke).clearCredentials();
    expect(native.file).toEqual({ [FAVORITES_KEY]: ["p1"] });
    expect(native.secrets.size).toBe(0);
  });

  it("ignores a failure of the secret store once the file is written", async () => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "https://m" } });
    native.failures.delete_token = "locked";
    await expect(createSettings(native.invoke).clearCredentials()).resolves.toBeUndefined();
    expect(native.file).toEqual({});
  });

  it("asks the secret store nothing without a stored URL", async () => {
    const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "" } });
    await createSettings(native.invoke).clearCredentials();
    expect(native.count("delete_token")).toBe(0);
    expect(native.file).toEqual({});
  });

  it.each(["store:get", "store:delete", "store:save"] as const)(
    "fails with the text of %s and keeps the token",
    async (step) => {
      const native = new FakeNative({ [CREDENTIALS_KEY]: { apiUrl: "https://m" } });
      native.secrets.set("https://m", "vmp_x");
      native.failures[step] = `${step} failed`;
      await expect(createSettings(native.invoke).clearCredentials()).rejects.toBe(`${step} failed`);
      expect(native.count("delete_token")).toBe(0);
      expect(native.secrets.get("https://m")).toBe("vmp_x");
    },
  );
});

describe("favourites", () => {
  it.each([
    { name: "absent", file: {}, expected: [] },
    { name: "a text", file: { [FAVORITES_KEY]: "p1" }, expected: [] },
    { name: "an object", file: { [FAVORITES_KEY]: { 0: "p1" } }, expected: [] },
    { name: "an array, given unchanged", file: { [FAVORITES_KEY]: [3, "p1", "p1"] }, expected: [3, "p1", "p1"] },
  ])("loadFavorites with $name", async ({ file, expected }) => {
    const native = new FakeNative(file);
    await expect(createSettings(native.invoke).loadFavorites()).resolves.toEqual(expected);
  });

  it("saveFavorites writes the whole list and fails with the save's text", async () => {
    const native = new FakeNative({ [FAVORITES_KEY]: ["old"] });
    const settings = createSettings(native.invoke);
    await settings.saveFavorites(["b", "a"]);
    expect(native.file).toEqual({ [FAVORITES_KEY]: ["b", "a"] });
    native.failures["store:save"] = "disk full";
    await expect(settings.saveFavorites([])).rejects.toBe("disk full");
  });

  it("leaves the last list in the file when saves overlap", async () => {
    const native = new FakeNative();
    // The first list reaches the store last unless the calls wait their turn.
    native.delays["store:set"] = ({ value }: { value: unknown }) =>
      Array.isArray(value) && value.length === 1 ? 30 : 0;
    const settings = createSettings(native.invoke);
    const first = settings.saveFavorites(["a"]);
    const second = settings.saveFavorites(["a", "b"]);
    await Promise.all([first, second]);
    expect(native.file).toEqual({ [FAVORITES_KEY]: ["a", "b"] });
    expect(native.memory.get(FAVORITES_KEY)).toEqual(["a", "b"]);
  });

  it("keeps its turn after an earlier call failed", async () => {
    const native = new FakeNative();
    native.failures.store_token = "locked";
    const settings = createSettings(native.invoke);
    const failing = settings.saveCredentials({ apiUrl: "https://m", token: "t" });
    const later = settings.saveFavorites(["p1"]);
    await expect(failing).rejects.toBe("locked");
    await expect(later).resolves.toBeUndefined();
    expect(native.file).toEqual({ [FAVORITES_KEY]: ["p1"] });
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

describe("watched peers", () => {
  it.each([
    { name: "absent", file: {}, expected: [] },
    { name: "a list", file: { [WATCHED_KEY]: ["p1", "p2"] }, expected: ["p1", "p2"] },
    { name: "not a list", file: { [WATCHED_KEY]: "p1" }, expected: [] },
    {
      name: "other values among the ids",
      file: { [WATCHED_KEY]: ["p1", 2, null, ["p3"], "p4"] },
      expected: ["p1", "p4"],
    },
  ])("loadWatched with $name, and the file stays as it was", async ({ file, expected }) => {
    const native = new FakeNative(file);
    await expect(createSettings(native.invoke).loadWatched()).resolves.toEqual(expected);
    expect(native.file).toEqual(file);
  });

  it("saveWatched writes the member beside the favourites", async () => {
    const native = new FakeNative({ [FAVORITES_KEY]: ["p1"] });
    await createSettings(native.invoke).saveWatched(["p2"]);
    expect(native.file).toEqual({ [FAVORITES_KEY]: ["p1"], [WATCHED_KEY]: ["p2"] });
  });
});

describe("opening the store", () => {
  it("opens once for overlapping first calls", async () => {
    const native = new FakeNative();
    native.delays["store:load"] = () => 20;
    const settings = createSettings(native.invoke);
    await Promise.all([settings.loadCredentials(), settings.loadFavorites(), settings.saveFavorites(["x"])]);
    await settings.loadFavorites();
    expect(native.count("store:load")).toBe(1);
  });

  it("fails every function with the same text once opening failed", async () => {
    const native = new FakeNative();
    native.failures["store:load"] = "no data directory";
    const settings = createSettings(native.invoke);
    const results = await Promise.allSettled([
      settings.loadCredentials(),
      settings.loadFavorites(),
      settings.saveCredentials({ apiUrl: "https://m", token: "t" }),
    ]);
    delete native.failures["store:load"];
    results.push(...(await Promise.allSettled([settings.clearCredentials(), settings.saveFavorites(["x"])])));
    expect(results.map((r) => r.status === "rejected" && r.reason)).toEqual(Array(5).fill("no data directory"));
    expect(native.count("store:load")).toBe(1);
    expect(native.calls.map((c) => c.command)).toEqual(["store:load"]);
  });
});
