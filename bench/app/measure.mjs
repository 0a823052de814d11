// The measurements of bench/app/run, inside its display, bus and keyring.
// Each figure of the application is set against the floor (a bare WebKit
// window showing the same page, bench/app/floor) measured in the same run.
import { execFileSync, spawn } from "node:child_process";
import { createInterface } from "node:readline";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import path from "node:path";
import { Driver } from "../../tests/e2e/lib/webdriver.mjs";
import { appBinary, buildDir, screenshot, visibleWindows } from "../../tests/e2e/lib/desktop.mjs";
import { startMockApi } from "../../tests/e2e/lib/mock_api.mjs";
import { launchAutomation } from "./automation.mjs";
import { cardFindings, measureCard } from "./card.mjs";
import { dayFindings, measureDay } from "./day.mjs";
import { measureHiddenWindow } from "./hidden.mjs";
import {
  measureChangingRefreshes,
  measureQuietStart,
  measureScroll,
  measureTyping,
  moveTokenToKeyring,
  settingsFileIn,
} from "./large_accounts.mjs";
import {
  clockTicksPerSecond,
  cpuAccountingGroup,
  cpuTicksByProcess,
  median,
  processTree,
  stopTree,
  treeCpuTicks,
  treeMemoryMb,
} from "./processes.mjs";
import { typeWord } from "./typing.mjs";

const quick = process.argv.includes("--quick");
// --only=start,refresh,keys,idle,hidden,shapes,typing,scroll,changing,day,history,card runs a part of the measurements.
const only = process.argv.find((arg) => arg.startsWith("--only="));
const allParts = ["start", "refresh", "keys", "idle", "hidden", "shapes", "typing", "scroll", "changing", "day", "history", "card"];
const parts = new Set(only ? only.slice("--only=".length).split(",") : allParts);
for (const part of parts) if (!allParts.includes(part)) throw new Error(`no part "${part}"; the parts: ${allParts.join(",")}`);
const shotDir = process.env.VELMORA_BENCH_SHOTS;

const STARTS = quick ? 3 : 7;
const REFRESHES = quick ? 100 : 1000;
const MEMORY_ACCOUNT = "1000:10:3";
// The same peers in one group each: a third of the rows, to show what rows cost.
const SMALL_LIST_ACCOUNT = "1000:10:1";
const KEYSTROKE_ACCOUNT = "5000:50:3";
// VELMORA_BENCH_TYPED="os:linux is:offline" times a search with filter terms instead.
const TYPED_WORD = process.env.VELMORA_BENCH_TYPED || "server-4";
// Large accounts: peers:groups:groups each. Each is started to quiet against the floor.
const LARGE_SHAPES = ["1000:10:3", "20000:100:2", "50000:100:1"];
const LARGE_STARTS = quick ? 1 : 3;
// Typing, scrolling and changing refreshes use the middle one.
const LARGE_ACCOUNT = "20000:100:2";
const SCROLL_LIMIT_MS = (quick ? 4 : 15) * 60000;
// Refreshes after which memory is read, at 5 % of the peers changing on each:
// the highest reading of the last window is set against the highest of the first.
const CHANGING_READINGS = quick ? [20, 30, 40, 50, 60] : [20, 30, 40, 180, 190, 200];
const CHANGING_WINDOWS = quick ? { first: 40, last: 50 } : { first: 40, last: 180 };
const CHANGING_PERCENT = 5;
// How long the hidden window, the shown one and the floor hidden are watched.
const HIDDEN_SECONDS = quick ? 120 : 600;
// The refreshes of a day at 30 s each, and the shapes a day is run at.
const DAY_REFRESHES = quick ? 700 : 2880;
const DAY_SHAPES = [{ account: "1000:10:3" }, { account: LARGE_ACCOUNT, vary: CHANGING_PERCENT }];
// What the history costs: a day at the large shape with it and without it, in one run.
const HISTORY_DAY = { account: LARGE_ACCOUNT, vary: CHANGING_PERCENT };
// The details card: a month of answers at this shape, all of it observed; the card opened this often.
const CARD_ACCOUNT = MEMORY_ACCOUNT;
const CARD_DAYS = 30;
const CARD_OPENS = quick ? 5 : 15;
const LARGE_TOKEN = "bench-token-large";
// Time for late work of a start (deferred layout, GC timers) before memory is read.
const SETTLE_MS = 3000;
const SERVER_TITLE = "127.0.0.1";
const FLOOR_TITLE = "floor ready";

const titleWatch = path.join(buildDir, "bench/app/title_watch/title-watch");
const floorBinary = path.join(buildDir, "bench/app/floor/app-bench-floor");
const pageDir = path.join(buildDir, "manifest/data/page-dist");

const log = (...parts) => console.error("#", ...parts);

// ---- starts ----------------------------------------------------------------

/**
 * Starts a program through title-watch: its pid, the time from exec to
 * TITLE and the time to the window's first drawing after that, in ms.
 */
function timedStart(title, argv) {
  return new Promise((resolve, reject) => {
    const watcher = spawn(titleWatch, [title, "30000", ...argv], { stdio: ["ignore", "pipe", "inherit"] });
    let pid;
    let ms;
    let drawnMs;
    createInterface({ input: watcher.stdout }).on("line", (line) => {
      const [key, value] = line.split(" ");
      if (key === "pid") pid = Number(value);
      if (key === "ms") ms = Number(value);
      if (key === "drawn") drawnMs = Number(value);
    });
    watcher.on("exit", async (code) => {
      if (code === 0 && pid && ms !== undefined && drawnMs !== undefined) resolve({ pid, ms, drawnMs });
      else {
        if (pid) await stopTree(pid);
        reject(new Error(`${argv[0]} did not reach the title "${title}"`));
      }
    });
  });
}

const subjects = {
  app: { title: SERVER_TITLE, argv: () => [appBinary] },
  floor: { title: FLOOR_TITLE, argv: () => [floorBinary, pageDir] },
};

/** One start: time to title, then memory after settling. */
async function measureStart(name, { keep = false, shot } = {}) {
  const subject = subjects[name];
  const { pid, ms, drawnMs } = await timedStart(subject.title, subject.argv());
  await sleep(SETTLE_MS);
  const { pss: pssMb, data: dataMb } = await treeMemoryMb(pid);
  if (shot) takeShot(subject.title, shot);
  if (!keep) await stopTree(pid);
  return { pid, ms, drawnMs, pssMb, dataMb };
}

function takeShot(title, file) {
  if (!shotDir) return;
  const [id] = visibleWindows(`^${title.replace(/\./g, "\\.")}$`);
  if (id) screenshot(path.join(shotDir, file), id);
}

function writeCredentials(apiUrl, token) {
  const dir = path.join(process.env.XDG_DATA_HOME, "com.quendal.velmora-clients");
  mkdirSync(dir, { recursive: true });
  writeFileSync(path.join(dir, "settings.json"), JSON.stringify({ credentials: { apiUrl, token } }, null, 2));
}

// ---- idle ------------------------------------------------------------------

/**
 * CPU of an app and the floor left alone, read at fixed offsets from the
 * app's first refresh. The page refreshes every 30 s counted from sign-in,
 * a few hundred ms before its title changes, so [+32 s, +58 s] lies between
 * two refreshes and [+5 s, +65 s] holds two of them.
 */
async function measureIdle() {
  const groups = { app: cpuAccountingGroup("app"), floor: cpuAccountingGroup("floor") };
  const inGroup = (who) => groups[who]?.argv(subjects[who].argv()) ?? subjects[who].argv();
  const app = await timedStart(SERVER_TITLE, inGroup("app"));
  // timedStart returns once the window is drawn, which may be seconds after its title.
  const titledAt = Date.now() - (app.drawnMs - app.ms);
  const floor = await timedStart(FLOOR_TITLE, inGroup("floor"));
  const trees = { app: processTree(app.pid), floor: processTree(floor.pid) };
  const readAt = async (offsetMs) => {
    await sleep(Math.max(0, titledAt + offsetMs - Date.now()));
    const ns = { app: groups.app?.usageNs(), floor: groups.floor?.usageNs() };
    return { app: treeCpuTicks(trees.app), floor: treeCpuTicks(trees.floor), ns, at: Date.now() };
  };
  const a = await readAt(5000);
  const byProcessFrom = cpuTicksByProcess(trees.app);
  const b = await readAt(32000);
  const c = await readAt(58000);
  const d = await readAt(65000);
  const byProcess = [...cpuTicksByProcess(trees.app)]
    .map(([pid, { comm, cpuTicks }]) => `${comm} ${cpuTicks - (byProcessFrom.get(pid)?.cpuTicks ?? 0)}`)
    .join(", ");
  const percent = (from, to, who) => ((to[who] - from[who]) / clockTicksPerSecond / ((to.at - from.at) / 1000)) * 100;
  const ms = (from, to, who) => (groups[who] ? (to.ns[who] - from.ns[who]) / 1e6 : null);
  await stopTree(app.pid);
  await stopTree(floor.pid);
  groups.app?.remove();
  groups.floor?.remove();
  return {
    window60: { app: percent(a, d, "app"), floor: percent(a, d, "floor") },
    between: { app: percent(b, c, "app"), floor: percent(b, c, "floor") },
    window60Ms: { app: ms(a, d, "app"), floor: ms(a, d, "floor") },
    betweenMs: { app: ms(b, c, "app"), floor: ms(b, c, "floor") },
    byProcess,
  };
}

// ---- refreshes, through WebDriver ------------------------------------------

/** Clicks Refresh `count` times, each time waiting until the button is enabled again and a frame is drawn. */
function refreshTimes(session, count) {
  return session.evaluate(
    `const [count] = args;
     const button = () => document.querySelector('button[title=Refresh]');
     const settled = () => new Promise((resolve, reject) => {
       let seenBusy = false;
       const check = () => {
         const busy = button().disabled;
         if (busy) seenBusy = true;
         if (seenBusy && !busy) { observer.disconnect(); clearTimeout(timer); resolve(); }
       };
       const observer = new MutationObserver(check);
       observer.observe(button(), { attributes: true, attributeFilter: ['disabled'] });
       const timer = setTimeout(() => { observer.disconnect(); reject(new Error('refresh did not finish')); }, 20000);
       check();
     });
     for (let i = 0; i < count; i++) {
       const done = settled();
       button().click();
       await done;
       await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
       if (document.querySelector('.banner.error')) throw new Error(document.querySelector('.banner.error').textContent);
     }
     return count;`,
    count,
  );
}

async function measureRefreshes(driver) {
  const { session, appPid } = await launchAutomation(driver);
  await sleep(SETTLE_MS);
  const reading = async (refreshes) => {
    const { pss, data } = await treeMemoryMb(appPid);
    return { refreshes, pssMb: pss, dataMb: data };
  };
  const series = [await reading(0)];
  const ticksBefore = cpuTicksByProcess(processTree(appPid));
  const step = REFRESHES / 4;
  let refreshingMs = 0;
  for (let done = 0; done < REFRESHES; ) {
    const started = Date.now();
    await refreshTimes(session, step);
    refreshingMs += Date.now() - started;
    done += step;
    await sleep(SETTLE_MS);
    series.push(await reading(done));
    log(`refreshes ${done}: ${series.at(-1).pssMb.toFixed(1)} MB, ${series.at(-1).dataMb.toFixed(1)} MB without library code`);
  }
  const msPerRefresh = refreshingMs / REFRESHES;
  // Processor time of each process of the tree a refresh, the settling pauses included.
  const cpuPerRefresh = [...cpuTicksByProcess(processTree(appPid))]
    .map(([pid, { comm, cpuTicks }]) => {
      const ticks = cpuTicks - (ticksBefore.get(pid)?.cpuTicks ?? 0);
      return `${comm} ${fixed(((ticks / clockTicksPerSecond) * 1000) / REFRESHES, 1)} ms`;
    })
    .join(", ");
  await session.close();
  await stopTree(appPid);
  return { series, msPerRefresh, cpuPerRefresh };
}

// ---- keystrokes ------------------------------------------------------------

/**
 * Types TYPED_WORD into the search box as real key events (WebDriver actions,
 * which the webview receives as platform key events) and times, in the page,
 * each keystroke to the frame that shows its result:
 *  - start: the keydown event's timestamp (when the platform event was made),
 *    or the keydown listener's clock if the timestamp is not on that clock;
 *  - drawn: a message posted from the first animation frame after the input
 *    event runs once that frame's style, layout and paint are done;
 *  - next frame: the second animation frame, an upper bound that adds a wait
 *    for the following frame.
 */
async function measureKeystrokes(driver) {
  const { session, appPid } = await launchAutomation(driver);
  await sleep(SETTLE_MS);
  const rows = await session.execute("return document.querySelectorAll('main.list [title^=Copy]').length");
  await session.execute(`
    window.__keystrokes = [];
    let pending = null;
    window.addEventListener('keydown', (event) => {
      pending = { listener: performance.now(), stamp: event.timeStamp };
    }, true);
    const search = document.querySelector('input.search');
    search.addEventListener('input', () => {
      const key = pending;
      pending = null;
      if (!key) return;
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          key.drawn = performance.now();
          requestAnimationFrame(() => {
            key.nextFrame = performance.now();
            key.rows = document.querySelectorAll('main.list [title^=Copy]').length;
            window.__keystrokes.push(key);
          });
        };
        channel.port2.postMessage(null);
      });
    });
    search.focus();
    return null;`);
  const keys = await typeWord(session, TYPED_WORD, "__keystrokes", { timeout: 10000, settle: () => sleep(300) });
  takeShot(SERVER_TITLE, "keystroke.png");
  await session.close();
  await stopTree(appPid);
  const stampUsable = keys.every((k) => k.stamp <= k.listener && k.listener - k.stamp < 1000);
  const start = (k) => (stampUsable ? k.stamp : k.listener);
  return {
    rows,
    clock: stampUsable ? "keydown timestamp" : "keydown listener",
    perKey: keys.map((k, i) => ({
      key: TYPED_WORD[i],
      drawnMs: k.drawn - start(k),
      nextFrameMs: k.nextFrame - start(k),
      rows: k.rows,
    })),
  };
}

// ---- report ----------------------------------------------------------------

function table(rows) {
  const widths = rows[0].map((_, c) => Math.max(...rows.map((r) => r[c].length)));
  const line = (r) => `| ${r.map((cell, c) => (c ? cell.padStart(widths[c]) : cell.padEnd(widths[c]))).join(" | ")} |`;
  const rule = `|${widths.map((w, c) => (c ? "-".repeat(w + 1) + ":" : ":" + "-".repeat(w + 1))).join("|")}|`;
  return [line(rows[0]), rule, ...rows.slice(1).map(line)].join("\n");
}

const fixed = (value, digits = 0) => value.toFixed(digits);
const describe = (account) => {
  const [peers, groups, each] = account.split(":");
  return `${peers} peers in ${groups} groups, ${each} each`;
};
const ratio = (a, b) => `${(a / b).toFixed(2)}×`;
const count = (number) => number.toLocaleString("en");
const shapeName = (account) => {
  const [peers, , each] = account.split(":").map(Number);
  return `${count(peers)} × ${each} (${count(peers * each)} rows)`;
};
const worst = (values) => Math.max(...values);

/** The large accounts' parts: rows of the table and lines of details. */
async function measureLargeAccounts(tableRows, details) {
  // Each row is logged as it is measured too, so a part that fails later loses nothing.
  const rows = { push: (...added) => added.forEach((row) => (tableRows.push(row), log(row.filter(Boolean).join(" | ")))) };
  const part = async (name, measure) => {
    if (!parts.has(name)) return;
    try {
      await measure();
    } catch (error) {
      log(`${name} failed: ${error.message}`);
      details.push(`${name}: failed (${error.message})`);
    }
  };
  const useAccount = async (account, options = {}) => {
    const api = await startMockApi({ token: LARGE_TOKEN, generate: account, ...options });
    writeCredentials(api.url, LARGE_TOKEN);
    await moveTokenToKeyring({ appBinary, settingsFile: settingsFileIn(process.env.XDG_DATA_HOME), api });
    return api;
  };
  const msOrNot = (ms) => (ms === null ? "not quiet" : `${fixed(ms)} ms`);

  await part("shapes", async () => {
    for (const account of LARGE_SHAPES) {
      const api = await useAccount(account);
      try {
        const starts = { app: [], floor: [] };
        for (let i = 0; i < LARGE_STARTS; i++) {
          for (const name of i % 2 ? ["floor", "app"] : ["app", "floor"]) {
            const result = await measureQuietStart(titleWatch, subjects[name]);
            starts[name].push(result);
            log(`${account} ${name}: title ${fixed(result.titleMs)} ms, quiet ${msOrNot(result.quietMs)}, ${fixed(result.pssMb)} MB`);
          }
        }
        const quietMs = (name) => (starts[name].some((s) => s.quietMs === null) ? null : median(starts[name].map((s) => s.quietMs)));
        const pss = (name) => median(starts[name].map((s) => s.pssMb));
        const of = LARGE_STARTS > 1 ? `, median of ${LARGE_STARTS}` : "";
        rows.push(
          [`${shapeName(account)}: exec → quiet${of}`, msOrNot(quietMs("app")), msOrNot(quietMs("floor")), quietMs("app") === null ? "" : ratio(quietMs("app"), quietMs("floor"))],
          [`${shapeName(account)}: PSS when quiet${of}`, `${fixed(pss("app"))} MB`, `${fixed(pss("floor"))} MB`, ratio(pss("app"), pss("floor"))],
        );
        details.push(
          `${shapeName(account)} (ms to title/quiet, MB PSS/without library code): ` +
            ["app", "floor"].map((name) => `${name} ${starts[name].map((s) => `${fixed(s.titleMs)}/${s.quietMs === null ? "-" : fixed(s.quietMs)} ${fixed(s.pssMb)}/${fixed(s.dataMb)}`).join(", ")}`).join("; "),
        );
      } finally {
        api.stop();
      }
    }
  });

  if (!parts.has("typing") && !parts.has("scroll") && !parts.has("changing") && !parts.has("day") && !parts.has("history") && !parts.has("card")) return;
  const driver = await Driver.start();
  try {
    await part("typing", async () => {
      const api = await useAccount(LARGE_ACCOUNT);
      try {
        const typing = await measureTyping(driver, TYPED_WORD);
        const keys = typing.perKey;
        rows.push(
          [`typing "${TYPED_WORD}" at ${shapeName(LARGE_ACCOUNT)}: script, style and layout of a letter, worst`, `${fixed(worst(keys.map((k) => k.scriptMs + k.styleLayoutMs)), 1)} ms`, "", ""],
          ["  keydown → painted, worst (median)", `${fixed(worst(keys.map((k) => k.paintedMs)), 1)} ms (${fixed(median(keys.map((k) => k.paintedMs)), 1)} ms)`, "", ""],
          ["  letters painted by the next frame (frame wait under 17 ms)", `${keys.filter((k) => k.frameWaitMs < 17).length} of ${keys.length}`, "", ""],
          [`  the last letter's list (${count(typing.freshDraw.elements)} elements) parsed anew, styled and laid out: after a quiet second (right after)`, `${fixed(typing.freshDraw.quietMs, 1)} ms (${fixed(typing.freshDraw.warmMs, 1)} ms)`, "", ""],
        );
        details.push(
          `typing at ${count(typing.rows)} rows (ms from the ${typing.clock}: script/style and layout/frame wait/painted, rows): ` +
            keys.map((k) => `"${k.key}" ${fixed(k.scriptMs, 1)}/${fixed(k.styleLayoutMs, 1)}/${fixed(k.frameWaitMs, 1)}/${fixed(k.paintedMs, 1)} ${k.rows}`).join(", "),
        );
      } finally {
        api.stop();
      }
    });
    await part("scroll", async () => {
      const api = await useAccount(LARGE_ACCOUNT);
      try {
        const scroll = await measureScroll(driver, { limitMs: SCROLL_LIMIT_MS });
        const how = scroll.byKey ? "Page Down" : "scrollTop by the client height (Page Down did not move the list)";
        const reach = scroll.reachedEnd ? "the whole list" : `${fixed((scroll.scrolledPx / scroll.heightPx) * 100)} % of the list (time limit)`;
        rows.push([`scroll through ${reach} at ${shapeName(LARGE_ACCOUNT)}, ${how}: longest frame`, `${fixed(scroll.longestFrameMs, 1)} ms`, "", `${scroll.framesOver33} of ${scroll.frames} frames over 33 ms`]);
        details.push(`scroll: ${scroll.steps} steps by ${how}, ${fixed(scroll.scrolledPx)} of ${fixed(scroll.heightPx)} px, ${scroll.frames} frames in ${fixed(scroll.seconds)} s`);
      } finally {
        api.stop();
      }
    });
    await part("day", async () => {
      for (const { account, vary } of DAY_SHAPES) {
        const api = await useAccount(account, vary === undefined ? {} : { vary, seed: 1 });
        try {
          const { readings } = await measureDay(driver, { refreshes: DAY_REFRESHES });
          const found = dayFindings(readings, { lateCount: Math.min(500, DAY_REFRESHES - 600) });
          const shape = `${shapeName(account)}${vary === undefined ? "" : `, ${vary} % changing`}`;
          const flat = ({ first, last, highest }) => `${fixed(first)} → ${fixed(last)} (highest ${fixed(highest)})`;
          rows.push(
            [`a day of ${count(DAY_REFRESHES)} refreshes at ${shape}: PSS, highest of 100–600 → of the last 500`, `${fixed(found.treeEarly)} → ${fixed(found.treeLate)} MB`, "", `${found.pssGrowth >= 0 ? "+" : ""}${fixed(found.pssGrowth * 100, 1)} %`],
            ["  web process: last reading / highest of 100–600", `${fixed(found.webLast)} / ${fixed(found.webEarlyHighest)} MB`, "", ratio(found.webLast, found.webEarlyHighest)],
            ["  native process from refresh 100: PSS (MB), descriptors, threads", `${flat(found.native.pss)}; ${flat(found.native.fds)}; ${flat(found.native.threads)}`, "", ""],
            ["  the page's timers from refresh 100", flat(found.timers), "", ""],
          );
          details.push(
            `day at ${shape} (refreshes: MB tree; by process MB/fds/threads; timers): ` +
              readings
                .map((r) => `${r.refreshes}: ${fixed(r.pssMb)}; ${Object.entries(r.processes).map(([name, p]) => `${name} ${fixed(p.pssMb)}/${p.fds}/${p.threads}`).join(", ")}; ${r.timers}`)
                .join(" | "),
          );
        } finally {
          api.stop();
        }
      }
    });
    await part("history", async () => {
      const { account, vary } = HISTORY_DAY;
      const api = await useAccount(account, { vary, seed: 1 });
      try {
        const lateCount = Math.min(500, DAY_REFRESHES - 100);
        const late = {};
        const middle = {};
        for (const history of [false, true]) {
          // Read more often than the day part: the web process's collections swing its PSS by some 100 MB.
          const { readings } = await measureDay(driver, { refreshes: DAY_REFRESHES, every: 50, history });
          const from = readings.at(-1).refreshes - lateCount;
          const lateMb = readings.filter((r) => r.refreshes >= from).map((r) => r.pssMb);
          late[history ? "with" : "without"] = Math.max(...lateMb);
          middle[history ? "with" : "without"] = median(lateMb);
          details.push(`day ${history ? "with" : "without"} the history (refreshes: MB tree): ${readings.map((r) => `${r.refreshes}: ${fixed(r.pssMb)}`).join(", ")}`);
        }
        rows.push([
          `a day of ${count(DAY_REFRESHES)} refreshes at ${shapeName(account)}, ${vary} % changing: PSS, highest of the last ${lateCount}, with the history / without`,
          `${fixed(late.with)} / ${fixed(late.without)} MB`,
          "",
          ratio(late.with, late.without),
        ], [
          "  the same, median of the readings",
          `${fixed(middle.with)} / ${fixed(middle.without)} MB`,
          "",
          ratio(middle.with, middle.without),
        ]);
      } finally {
        api.stop();
      }
    });
    await part("card", async () => {
      const api = await useAccount(CARD_ACCOUNT);
      try {
        const answerText = execFileSync(path.join(buildDir, "tools/mock-api/mock-api"), ["--generate", CARD_ACCOUNT, "--print"], { maxBuffer: 1 << 26, encoding: "utf8" });
        const card = await measureCard(driver, { answerText, days: CARD_DAYS, opens: CARD_OPENS });
        const found = cardFindings(card.times);
        const medianWorst = ({ median: m, worst: w }) => `${fixed(m, 1)} ms (${fixed(w, 1)} ms)`;
        rows.push(
          [`details card of a peer flipping for ${CARD_DAYS} days at ${shapeName(CARD_ACCOUNT)}: script, median (worst) of ${card.times.length} opens`, medianWorst(found.script), "", ""],
          ["  the focus that opens it → a microtask after, median (worst)", medianWorst(found.open), "", ""],
          ["  the history's answer → its bars in the card, median (worst)", medianWorst(found.history), "", ""],
          ["  the history asked (once the focus rested) → the frame painted with it, median (worst)", medianWorst(found.painted), "", ""],
        );
        details.push(
          `card: ${count(card.steps)} answers recorded (${fixed(card.recordMs, 1)} ms each); the 7-day query of ${card.peerId}: ${card.history.stretches} stretches, ${card.history.disconnects} disconnects; ` +
            `opens (ms open/rest/answer wait/history/painted, rects): ${card.times.map((t) => `${fixed(t.openMs, 1)}/${fixed(t.restMs, 1)}/${fixed(t.waitMs, 1)}/${fixed(t.historyMs, 1)}/${fixed(t.paintedMs, 1)} ${t.bars}`).join(", ")}`,
        );
      } finally {
        api.stop();
      }
    });
    await part("changing", async () => {
      const api = await useAccount(LARGE_ACCOUNT, { vary: CHANGING_PERCENT, seed: 1 });
      try {
        const series = await measureChangingRefreshes(driver, CHANGING_READINGS);
        const times = series.answerToDrawnMs;
        const highest = (readings) => Math.max(...readings.map((m) => m.pssMb));
        const firstWindow = series.memory.filter((m) => m.refreshes <= CHANGING_WINDOWS.first);
        const lastWindow = series.memory.filter((m) => m.refreshes >= CHANGING_WINDOWS.last);
        const [first, last] = [highest(firstWindow), highest(lastWindow)];
        const growth = ((last - first) / first) * 100;
        // The floor at this shape, to set the highest reading against.
        const floor = await measureQuietStart(titleWatch, subjects.floor);
        const { decodeMs, keyMs } = series;
        const medianWorst = (values) => (values.length ? `${fixed(median(values), 1)} ms (${fixed(worst(values), 1)} ms)` : "none seen");
        rows.push(
          [`refreshes at ${shapeName(LARGE_ACCOUNT)}, ${CHANGING_PERCENT} % of peers changing: answer → frame drawn less the decode, median (worst)`, medianWorst(times), "", ""],
          ["  decode of the answer (JSON.parse), median (worst)", medianWorst(decodeMs), "", ""],
          ["  a key pressed as the decode ends: → painted, median (worst)", medianWorst(keyMs), "", `${keyMs.length} keys`],
          [
            `  PSS, highest of refreshes ${firstWindow[0].refreshes}–${firstWindow.at(-1).refreshes} and of ${lastWindow[0].refreshes}–${lastWindow.at(-1).refreshes}`,
            `${fixed(first)} / ${fixed(last)} MB`,
            `${fixed(floor.pssMb)} MB`,
            `${growth >= 0 ? "+" : ""}${fixed(growth, 1)} %; ${ratio(last, floor.pssMb)} the floor`,
          ],
        );
        details.push(
          `changing refreshes (ms answer → drawn less the decode${series.unseen ? `; ${series.unseen} without their answer seen` : ""}): ${times.map((t) => fixed(t)).join(" ")}; ` +
            `decodes: ${decodeMs.map((t) => fixed(t)).join(" ")}; keys: ${keyMs.map((t) => fixed(t)).join(" ")}; ` +
            `memory (MB PSS/without library code; PSS by process): ${series.memory.map((m) => `${m.refreshes}: ${fixed(m.pssMb)}/${fixed(m.dataMb)} (${m.byProcess})`).join(", ")}`,
        );
      } finally {
        api.stop();
      }
    });
  } finally {
    await driver.stop();
  }
}

async function main() {
  const load = () => readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).join(" ");
  const loadAtStart = load();
  log(`load average at start: ${loadAtStart}`);
  if (shotDir) mkdirSync(shotDir, { recursive: true });

  const rows = [["measure", "app", "floor", "app / floor"]];
  const details = [];
  const memoryApi = await startMockApi({ token: "bench-token-1000", generate: MEMORY_ACCOUNT });
  const keystrokeApi = await startMockApi({ token: "bench-token-5000", generate: KEYSTROKE_ACCOUNT });
  const smallListApi = await startMockApi({ token: "bench-token-small", generate: SMALL_LIST_ACCOUNT });
  try {
    writeCredentials(memoryApi.url, "bench-token-1000");
    // The first start moves the token into the keyring; both warm the file cache.
    await measureStart("app");
    await measureStart("floor");

    if (parts.has("start")) {
      const starts = { app: [], floor: [] };
      for (let i = 0; i < STARTS; i++) {
        for (const name of i % 2 ? ["floor", "app"] : ["app", "floor"]) {
          const result = await measureStart(name, { shot: i === 0 ? `${name}.png` : undefined });
          starts[name].push(result);
          log(`start ${i + 1} ${name}: ${fixed(result.ms)} ms, drawn ${fixed(result.drawnMs)} ms, ${fixed(result.pssMb, 1)} MB`);
        }
      }
      const startMs = { app: median(starts.app.map((s) => s.ms)), floor: median(starts.floor.map((s) => s.ms)) };
      const pss = { app: median(starts.app.map((s) => s.pssMb)), floor: median(starts.floor.map((s) => s.pssMb)) };
      const data = { app: median(starts.app.map((s) => s.dataMb)), floor: median(starts.floor.map((s) => s.dataMb)) };
      rows.push(
        [`start: exec → title (first refresh answered), median of ${STARTS}`, `${fixed(startMs.app)} ms`, `${fixed(startMs.floor)} ms`, ratio(startMs.app, startMs.floor)],
        [`memory after the first refresh (PSS; ${describe(MEMORY_ACCOUNT)}), median of ${STARTS}`, `${fixed(pss.app)} MB`, `${fixed(pss.floor)} MB`, ratio(pss.app, pss.floor)],
        ["  the same without library code (PSS of anonymous and shared memory)", `${fixed(data.app)} MB`, `${fixed(data.floor)} MB`, ratio(data.app, data.floor)],
      );
      // Rows drawn decide the memory: the same peers in one group each.
      writeCredentials(smallListApi.url, "bench-token-small");
      await measureStart("app");
      const smallList = [];
      for (let i = 0; i < 3; i++) smallList.push((await measureStart("app")).pssMb);
      writeCredentials(memoryApi.url, "bench-token-1000");
      rows.push([
        `memory after the first refresh (PSS; ${describe(SMALL_LIST_ACCOUNT)}: a third of the rows), median of 3`,
        `${fixed(median(smallList))} MB`,
        `${fixed(pss.floor)} MB`,
        ratio(median(smallList), pss.floor),
      ]);
      details.push(
        // The first change of the window after its title is often a frame drawn
        // before the list, so it stays out of the table.
        `starts (ms, title/first change of the window after it): app ${starts.app.map((s) => `${fixed(s.ms)}/${fixed(s.drawnMs)}`).join(" ")}; floor ${starts.floor.map((s) => `${fixed(s.ms)}/${fixed(s.drawnMs)}`).join(" ")}`,
        `memory (MB, PSS): app ${starts.app.map((s) => fixed(s.pssMb)).join(" ")}; floor ${starts.floor.map((s) => fixed(s.pssMb)).join(" ")}`,
        `memory (MB, without library code): app ${starts.app.map((s) => fixed(s.dataMb)).join(" ")}; floor ${starts.floor.map((s) => fixed(s.dataMb)).join(" ")}`,
      );
    }

    if (parts.has("refresh") || parts.has("keys")) {
      const driver = await Driver.start();
      try {
        if (parts.has("refresh")) {
          log(`${REFRESHES} refreshes`);
          const { series, msPerRefresh, cpuPerRefresh } = await measureRefreshes(driver);
          const growth = (key) => {
            const [first, last] = [series[0][key], series.at(-1)[key]];
            return `${last >= first ? "+" : ""}${fixed(((last - first) / first) * 100, 1)} %`;
          };
          rows.push(
            [`memory after ${REFRESHES} refreshes (PSS, automation build; ${fixed(series[0].pssMb)} MB after its first)`, `${fixed(series.at(-1).pssMb)} MB`, "", growth("pssMb")],
            [`  the same without library code (${fixed(series[0].dataMb)} MB after its first)`, `${fixed(series.at(-1).dataMb)} MB`, "", growth("dataMb")],
          );
          details.push(
            `memory over refreshes (MB, PSS/without library code): ${series.map((s) => `${s.refreshes}: ${fixed(s.pssMb)}/${fixed(s.dataMb)}`).join(", ")}; ` +
              `${fixed(series.at(-1).pssMb - series[1].pssMb, 1)} MB PSS from ${series[1].refreshes} to ${REFRESHES}; ${fixed(msPerRefresh)} ms per refresh; ` +
              `processor time a refresh: ${cpuPerRefresh}`,
          );
        }
        if (parts.has("keys")) {
          writeCredentials(keystrokeApi.url, "bench-token-5000");
          const keystrokes = await measureKeystrokes(driver);
          writeCredentials(memoryApi.url, "bench-token-1000");
          const drawn = keystrokes.perKey.map((k) => k.drawnMs);
          rows.push(
            [`keystroke → frame drawn (${describe(KEYSTROKE_ACCOUNT)}: ${keystrokes.rows} rows), median of "${TYPED_WORD}"`, `${fixed(median(drawn), 1)} ms`, "", `worst ${fixed(Math.max(...drawn), 1)} ms`],
            ["keystroke → next animation frame, median", `${fixed(median(keystrokes.perKey.map((k) => k.nextFrameMs)), 1)} ms`, "", ""],
          );
          details.push(
            `keystrokes (ms from the ${keystrokes.clock} to drawn / next frame, rows): ` +
              keystrokes.perKey.map((k) => `"${k.key}" ${fixed(k.drawnMs, 1)}/${fixed(k.nextFrameMs, 1)} ${k.rows}`).join(", "),
          );
        }
      } finally {
        await driver.stop();
      }
    }

    if (parts.has("hidden")) {
      const body = execFileSync(path.join(buildDir, "tools/mock-api/mock-api"), ["--generate", MEMORY_ACCOUNT, "--print"], { maxBuffer: 1 << 26 });
      const prepare = (dataHome, apiUrl, token) => {
        const dir = path.join(dataHome, "com.quendal.velmora-clients");
        mkdirSync(dir, { recursive: true });
        writeFileSync(path.join(dir, "settings.json"), JSON.stringify({ credentials: { apiUrl, token } }, null, 2));
      };
      const hidden = await measureHiddenWindow({ appBinary, floorArgv: subjects.floor.argv(), body, prepare, seconds: HIDDEN_SECONDS });
      const ms = (who) => (hidden.ns[who] === null ? "no control group" : `${fixed(hidden.ns[who] / 1e6, 1)} ms`);
      const timedRatio = (a, b) => (hidden.ns[a] === null || hidden.ns[b] === null ? "" : ratio(hidden.ns[a], hidden.ns[b]));
      rows.push(
        [`hidden ${hidden.seconds} s at ${describe(MEMORY_ACCOUNT)}: processor time, app hidden / app shown`, ms("hidden"), ms("shown"), timedRatio("hidden", "shown")],
        ["  app hidden / floor hidden", ms("hidden"), ms("floor"), timedRatio("hidden", "floor")],
        ["  PSS at the end, app hidden / floor hidden", `${fixed(hidden.pssMb.hidden)} MB`, `${fixed(hidden.pssMb.floor)} MB`, ratio(hidden.pssMb.hidden, hidden.pssMb.floor)],
        ["  refreshes while hidden: latest start against the 30 s schedule", hidden.latestMs === null ? "none seen" : `${fixed(hidden.latestMs)} ms`, "", `${hidden.refreshes} refreshes`],
      );
      details.push(`hidden: PSS at the end, app shown ${fixed(hidden.pssMb.shown)} MB; the hidden app's processor time by process (clock ticks): ${hidden.hiddenTicks.join(", ")}`);
    }

    if (parts.has("idle")) {
      log("idle: 65 s");
      const idle = await measureIdle();
      rows.push(
        ["idle CPU, 26 s between two refreshes", `${fixed(idle.between.app, 3)} %`, `${fixed(idle.between.floor, 3)} %`, ""],
        ["idle CPU, 60 s holding two refreshes", `${fixed(idle.window60.app, 3)} %`, `${fixed(idle.window60.floor, 3)} %`, ""],
      );
      if (idle.window60Ms.app !== null && idle.window60Ms.floor !== null) {
        const timed = (label, { app, floor }) => [label, `${fixed(app, 1)} ms`, `${fixed(floor, 1)} ms`, ratio(app, floor)];
        rows.push(
          timed("idle CPU time counted in ns, 26 s between two refreshes", idle.betweenMs),
          timed("idle CPU time counted in ns, 60 s holding two refreshes", idle.window60Ms),
        );
      }
      details.push(`idle: the app's CPU ticks by process over the 60 s: ${idle.byProcess}`);
    }
    await measureLargeAccounts(rows, details);
  } finally {
    memoryApi.stop();
    keystrokeApi.stop();
    smallListApi.stop();
  }
  console.log(table(rows));
  console.log(["", ...details, `load average: ${loadAtStart} at start, ${load()} at end`].join("\n"));
}

await main();
