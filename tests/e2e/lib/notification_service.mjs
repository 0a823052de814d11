// Drives notification_service.py: the desktop's notification service, recording.
import { spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { setTimeout as sleep } from "node:timers/promises";

const script = new URL("./notification_service.py", import.meta.url).pathname;

export class NotificationService {
  /** `capabilities`: what GetCapabilities lists, e.g. ["body", "body-markup"]. */
  static async start(capabilities = ["body"]) {
    const service = new NotificationService(capabilities);
    await service.ready;
    return service;
  }

  constructor(capabilities = ["body"]) {
    this.child = spawn("/usr/bin/python3", [script, capabilities.join(",")], { stdio: ["pipe", "pipe", "inherit"] });
    /** Every notification received, in order. */
    this.received = [];
    this.ready = new Promise((resolve, reject) => {
      createInterface({ input: this.child.stdout }).on("line", (line) => {
        if (line === "ready") resolve();
        else if (line.startsWith("error ")) reject(new Error(line));
        else this.received.push(JSON.parse(line));
      });
      this.child.once("exit", (code) => reject(new Error(`notification service exited with ${code}`)));
    });
  }

  /** The notifications received once there are `count`; throws after `timeout` ms. */
  async waitFor(count, timeout = 10000) {
    const deadline = Date.now() + timeout;
    while (this.received.length < count) {
      if (Date.now() > deadline)
        throw new Error(`${this.received.length} notifications, not ${count}: ${JSON.stringify(this.received)}`);
      await sleep(50);
    }
    return this.received.slice(0, count);
  }

  stop() {
    this.child.stdin.end();
    this.child.kill();
  }
}
