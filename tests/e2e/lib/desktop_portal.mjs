// Drives desktop_portal.py: the desktop portal's color-scheme setting, Read only.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";

const script = new URL("./desktop_portal.py", import.meta.url).pathname;

export class DesktopPortal {
  /** `value`: the color-scheme at start (0 no preference, 1 dark, 2 light). */
  static async start(value = 2) {
    const portal = new DesktopPortal(value);
    await portal.ready;
    return portal;
  }

  constructor(value) {
    this.child = spawn("/usr/bin/python3", [script, String(value)], { stdio: ["pipe", "pipe", "inherit"] });
    this.ready = new Promise((resolve, reject) => {
      createInterface({ input: this.child.stdout }).on("line", (line) => {
        if (line === "ready") resolve();
        else if (line.startsWith("error ")) reject(new Error(line));
      });
      this.child.once("exit", (code) => reject(new Error(`desktop portal exited with ${code}`)));
    });
  }

  /** Changes the setting and announces it with SettingChanged. */
  set(value) {
    this.child.stdin.write(`${value}\n`);
  }

  stop() {
    this.child.stdin.end();
    this.child.kill();
  }
}
