// A small WebDriver client for WebKitWebDriver, driving the real application.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

const REQUEST_TIMEOUT_MS = 60000;

export async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function signal(pid, name) {
  try {
    process.kill(pid, name);
  } catch {
    // already gone
  }
}

export class Driver {
  static async start(env = {}) {
    const port = await freePort();
    // A process group of its own: the applications it launches stay in it, and
    // stop() ends them with it (a closed session only hides the window).
    const child = spawn("WebKitWebDriver", [`--port=${port}`], {
      env: { ...process.env, ...env },
      stdio: ["ignore", "ignore", "pipe"],
      detached: true,
    });
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    const driver = new Driver(port, child);
    for (let i = 0; i < 100; i++) {
      try {
        const status = await driver.request("GET", "/status");
        if (status.ready !== undefined) return driver;
      } catch {
        // not listening yet
      }
      if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited: ${errors}`);
      await sleep(100);
    }
    signal(-child.pid, "SIGKILL");
    throw new Error(`WebKitWebDriver did not start: ${errors}`);
  }

  constructor(port, child) {
    this.base = `http://127.0.0.1:${port}`;
    this.child = child;
  }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: body ? { "content-type": "application/json" } : {},
      body: body ? JSON.stringify(body) : undefined,
      // A driver that stops answering fails the test instead of hanging the suite.
      signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
    });
    const data = await response.json();
    if (!response.ok) {
      const error = new Error(`${data.value.error}: ${data.value.message}`);
      error.webdriver = data.value.error;
      throw error;
    }
    return data.value;
  }

  /** Starts the application and returns its session. */
  async launch(binary) {
    const value = await this.request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
    });
    return new Session(this, value.sessionId);
  }

  async stop() {
    const group = -this.child.pid;
    const running = this.child.exitCode === null && this.child.signalCode === null;
    const exited = running ? new Promise((resolve) => this.child.once("exit", resolve)) : Promise.resolve();
    signal(group, "SIGTERM");
    await Promise.race([exited, sleep(5000)]);
    signal(group, "SIGKILL");
  }
}

export class Session {
  constructor(driver, id) {
    this.driver = driver;
    this.id = id;
  }

  request(method, path, body) {
    return this.driver.request(method, `/session/${this.id}${path}`, body);
  }

  /** Runs `source` (a function body) in the page; `arguments` as in WebDriver. */
  execute(source, ...args) {
    return this.request("POST", "/execute/sync", { script: source, args });
  }

  /** Runs an async function body in the page and returns what it resolves with. */
  evaluate(asyncBody, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${asyncBody} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.message !== undefined ? error.message : error) }));`;
    return this.request("POST", "/execute/async", { script, args }).then((result) => {
      if (result && "error" in result) throw new Error(result.error);
      return result ? result.value : undefined;
    });
  }

  /** Calls the native side through the page's bridge: {value} or {error}. */
  invoke(command, args = {}) {
    return this.request("POST", "/execute/async", {
      script: `const done = arguments[2];
        window.webkit.messageHandlers.velmora.postMessage({ command: arguments[0], args: arguments[1] })
          .then((text) => done({ value: JSON.parse(text) }), (error) => done({ error: String(error && error.message !== undefined ? error.message : error) }));`,
      args: [command, args],
    });
  }

  /** Polls `source` (a sync function body returning a value) until it is truthy. */
  async waitFor(source, { timeout = 10000, message = source } = {}, ...args) {
    const deadline = Date.now() + timeout;
    let last;
    while (Date.now() < deadline) {
      last = await this.execute(source, ...args);
      if (last) return last;
      await sleep(100);
    }
    throw new Error(`timed out waiting for: ${message} (last: ${JSON.stringify(last)})`);
  }

  async close() {
    try {
      await this.driver.request("DELETE", `/session/${this.id}`);
    } catch {
      // the application may already be gone
    }
  }
}
