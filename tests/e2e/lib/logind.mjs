// A system bus of the test's own with tests/e2e/lib/logind.py on it: a
// stand-in logind that announces a sleep when told to. An application
// started with `env` finds it there.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { once } from "node:events";

const script = new URL("./logind.py", import.meta.url).pathname;

/** The first line `child` prints, or the reason it printed none. */
async function firstLine(child, what) {
  const [line] = await Promise.race([
    once(createInterface({ input: child.stdout }), "line"),
    once(child, "exit").then(([code]) => {
      throw new Error(`${what} exited (${code}) before it was ready`);
    }),
  ]);
  return line;
}

export class StandInLogind {
  static async start() {
    const bus = spawn("dbus-daemon", ["--session", "--nofork", "--print-address=1"], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    const address = (await firstLine(bus, "the system bus")).trim();
    const env = { DBUS_SYSTEM_BUS_ADDRESS: address };
    const logind = spawn("/usr/bin/python3", [script], {
      env: { ...process.env, ...env },
      stdio: ["pipe", "pipe", "inherit"],
    });
    const lines = createInterface({ input: logind.stdout })[Symbol.asyncIterator]();
    const ready = (await lines.next()).value;
    if (ready !== "ready") {
      bus.kill();
      throw new Error(`stand-in logind did not start: ${ready}`);
    }
    return new StandInLogind(bus, logind, lines, env);
  }

  constructor(bus, logind, lines, env) {
    this.bus = bus;
    this.logind = logind;
    this.lines = lines;
    /** What an application needs in its environment to find this bus. */
    this.env = env;
  }

  async send(command) {
    this.logind.stdin.write(command + "\n");
    const { value } = await this.lines.next();
    if (value !== "ok true") throw new Error(`${command}: ${value}`);
  }

  /** PrepareForSleep(true), then PrepareForSleep(false): a suspend and the wake after it. */
  async suspendAndWake() {
    await this.send("sleep");
    await this.send("wake");
  }

  quit() {
    this.logind.kill();
    this.bus.kill();
  }
}
