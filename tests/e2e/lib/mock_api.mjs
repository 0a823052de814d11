// The local management API of tools/mock-api, started for one test file.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { buildDir } from "./desktop.mjs";

export const demoAccount = new URL("../../../tools/mock-api/demo-account.json", import.meta.url).pathname;

/** `vary`: the percentage of a generated account's peers that change between answers; `seed` picks them. */
export async function startMockApi({ token, peers = demoAccount, generate, vary, seed } = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), "mock-api-"));
  const failFile = path.join(dir, "fail");
  const args = generate ? ["--generate", generate] : ["--peers", peers];
  if (vary !== undefined) args.push("--vary", String(vary));
  if (seed !== undefined) args.push("--seed", String(seed));
  args.push("--token", token, "--fail-file", failFile);
  const child = spawn(path.join(buildDir, "tools/mock-api/mock-api"), args, { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`mock-api exited with ${code}`)));
  });
  return {
    url,
    failing(on) {
      if (on) writeFileSync(failFile, "");
      else rmSync(failFile, { force: true });
    },
    stop() {
      child.kill();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
