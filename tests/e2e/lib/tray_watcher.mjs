// Drives tests/tray/sni_watcher.py: the desktop's side of the tray icon.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

const REPLY_TIMEOUT_MS = 15000;

const script = new URL("../../tray/sni_watcher.py", import.meta.url).pathname;

export class TrayWatcher {
  static async start() {
    const watcher = new TrayWatcher();
    const first = await watcher.nextLine();
    if (first !== "ready") throw new Error(`tray watcher did not start: ${first}`);
    return watcher;
  }

  constructor() {
    this.child = spawn("/usr/bin/python3", [script], { stdio: ["pipe", "pipe", "inherit"] });
    this.lines = [];
    this.waiting = [];
    createInterface({ input: this.child.stdout }).on("line", (line) => {
      const waiter = this.waiting.shift();
      if (waiter) waiter.resolve(line);
      else this.lines.push(line);
    });
    this.child.once("exit", (code, signal) => {
      this.gone = new Error(`tray watcher exited (${signal ?? code})`);
      for (const waiter of this.waiting.splice(0)) waiter.reject(this.gone);
    });
  }

  nextLine() {
    if (this.lines.length) return Promise.resolve(this.lines.shift());
    if (this.gone) return Promise.reject(this.gone);
    return new Promise((resolve, reject) => {
      const waiter = { resolve, reject };
      const timer = setTimeout(() => {
        this.waiting.splice(this.waiting.indexOf(waiter), 1);
        reject(new Error("tray watcher did not answer"));
      }, REPLY_TIMEOUT_MS);
      waiter.resolve = (line) => (clearTimeout(timer), resolve(line));
      waiter.reject = (error) => (clearTimeout(timer), reject(error));
      this.waiting.push(waiter);
    });
  }

  /** Sends one command and returns its JSON value; throws on "error ...". */
  async send(command) {
    this.child.stdin.write(command + "\n");
    const reply = await this.nextLine();
    if (reply.startsWith("ok ")) return JSON.parse(reply.slice(3));
    throw new Error(`${command}: ${reply}`);
  }

  async quit() {
    try {
      await this.send("quit");
    } catch {
      // already gone
    }
    this.child.kill();
  }
}
