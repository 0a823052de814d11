// A day in the tray compressed: the refreshes of a day run back to back on
// the automation build, its page's clock moved on 30 s for each, with the
// memory, file descriptors, threads and the page's timers read as they go.
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { withQuietSession } from "./large_accounts.mjs";
import { memoryKb, processTable, processTree } from "./processes.mjs";

const log = (...parts) => console.error("#", ...parts);

/** Refreshes run in one driver request: a request may take at most a minute. */
const REFRESHES_PER_REQUEST = 50;

function threadsOf(pid) {
  try {
    return Number(/^Threads:\s+(\d+)$/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);
  } catch {
    return 0;
  }
}

/** Descriptors, less the files of /proc and /sys that WebKit's memory monitor opens once, when it first looks. */
function fdsOf(pid) {
  try {
    return readdirSync(`/proc/${pid}/fd`).filter((fd) => {
      try {
        return !/^\/(proc|sys)\//.test(readlinkSync(`/proc/${pid}/fd/${fd}`));
      } catch {
        return false;
      }
    }).length;
  } catch {
    return 0;
  }
}

/** Each process of the tree by its name: PSS in MB, file descriptors and threads. */
function readProcesses(appPid) {
  const table = processTable();
  const byName = {};
  for (const pid of processTree(appPid)) {
    const name = table.get(pid)?.comm ?? String(pid);
    byName[name] = { pssMb: memoryKb([pid]).pss / 1024, fds: fdsOf(pid), threads: threadsOf(pid) };
  }
  return byName;
}

/**
 * Runs `refreshes` refreshes of the account the settings hold, each by the
 * page's clock moved on by the refresh period and ended when its answer is
 * applied, and reads after every `every` of them: the tree's PSS, each
 * process's PSS, descriptors and threads, and the page's timers. With
 * `history: false` no answer after the start reaches the history (the
 * kept list's saves go without their time, which only the history reads):
 * what the history costs is set against that.
 */
export function measureDay(driver, { refreshes, every = 100, history = true }) {
  return withQuietSession(driver, async ({ session, appPid, rows }) => {
    await session.execute(`
      const handler = (window.__dayHandler = window.webkit.messageHandlers.velmora);
      window.__dayAnswers = 0;
      const post = handler.postMessage.bind(handler);
      const recording = arguments[0];
      handler.postMessage = (message) => {
        // Without a time, an answer is kept but not recorded.
        if (!recording && message && /^(save|renew)_kept_list$/.test(message.command)) message = { ...message, args: { ...message.args, at: '' } };
        const reply = post(message);
        return message && message.command === 'fetch_peers' ? reply.finally(() => { window.__dayAnswers++; }) : reply;
      };
      // Timers the page starts from here on, while they wait.
      window.__dayTimers = new Set();
      const [setT, clearT, setI, clearI] = [setTimeout, clearTimeout, setInterval, clearInterval];
      window.setTimeout = (run, ms, ...rest) => { const id = setT(() => { window.__dayTimers.delete(id); typeof run === 'function' && run(...rest); }, ms); window.__dayTimers.add(id); return id; };
      window.clearTimeout = (id) => { window.__dayTimers.delete(id); clearT(id); };
      window.setInterval = (run, ms, ...rest) => { const id = setI(run, ms, ...rest); window.__dayTimers.add(id); return id; };
      window.clearInterval = (id) => { window.__dayTimers.delete(id); clearI(id); };`, history);
    const readings = [];
    const started = Date.now();
    for (let done = 0; done < refreshes; ) {
      const count = Math.min(REFRESHES_PER_REQUEST, every - (done % every), refreshes - done);
      await session.evaluate(
        `const [count] = args;
         const clock = window.__velmoraClock;
         const button = () => document.querySelector('button[title=Refresh]');
         for (let i = 0; i < count; i++) {
           const answers = window.__dayAnswers;
           clock.advance(30000);
           const deadline = performance.now() + 30000;
           // Applied: its answer came and no refresh runs any more.
           while (window.__dayAnswers === answers || (button() && button().disabled)) {
             if (performance.now() > deadline) throw new Error('a refresh did not end');
             await new Promise((resolve) => setTimeout(resolve, 5));
           }
         }`,
        count,
      );
      done += count;
      if (done % every !== 0 && done !== refreshes) continue;
      const timers = await session.execute("return window.__velmoraClock.pendingTimers() + window.__dayTimers.size");
      const processes = readProcesses(appPid);
      const pssMb = Object.values(processes).reduce((sum, p) => sum + p.pssMb, 0);
      readings.push({ refreshes: done, pssMb, processes, timers });
      log(`day: ${done} refreshes (${((Date.now() - started) / done).toFixed(0)} ms each), ${pssMb.toFixed(0)} MB, timers ${timers}`);
    }
    return { rows, readings };
  });
}

/** The aims of a day, from its readings: each { name, value, met }. */
export function dayFindings(readings, { early = [100, 600], lateCount = 500 } = {}) {
  const last = readings.at(-1).refreshes;
  const within = (from, to) => readings.filter((r) => r.refreshes >= from && r.refreshes <= to);
  const highest = (list, read) => Math.max(...list.map(read));
  const earlyReadings = within(early[0], early[1]);
  const lateReadings = within(last - lateCount, last);
  const tree = (r) => r.pssMb;
  const processName = (r, prefix) => Object.keys(r.processes).find((name) => name.startsWith(prefix));
  const of = (prefix, field) => (r) => r.processes[processName(r, prefix)]?.[field] ?? 0;
  const flat = (read) => {
    const from100 = within(100, last).map(read);
    return { first: from100[0], last: from100.at(-1), highest: Math.max(...from100) };
  };
  const pssGrowth = (highest(lateReadings, tree) - highest(earlyReadings, tree)) / highest(earlyReadings, tree);
  const web = of("WebKitWebProces", "pssMb");
  const native = { pss: flat(of("velmora-clients", "pssMb")), fds: flat(of("velmora-clients", "fds")), threads: flat(of("velmora-clients", "threads")) };
  return {
    pssGrowth,
    treeEarly: highest(earlyReadings, tree),
    treeLate: highest(lateReadings, tree),
    webLast: web(readings.at(-1)),
    webEarlyHighest: highest(earlyReadings, web),
    native,
    timers: flat((r) => r.timers),
  };
}
