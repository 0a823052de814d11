// Large accounts: starts to quiet against the floor, typing into the search,
// a scroll through the whole list and refreshes that change a few peers.
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { setTimeout as sleep } from "node:timers/promises";
import path from "node:path";
import { launchAutomation } from "./automation.mjs";
import { median, memoryByProcess, stopTree, treeMemoryMb } from "./processes.mjs";
import { startToQuiet, untilQuiet } from "./quiet.mjs";
import { typeWord } from "./typing.mjs";

const PAGE_DOWN = "\uE00F";
// How long a start or a session may take to get quiet.
const QUIET_TIMEOUT_MS = 600000;

const log = (...parts) => console.error("#", ...parts);

// ---- starts to quiet ---------------------------------------------------------

/**
 * Starts the application once on settings that hold a new token for `api`,
 * unmeasured: a start with such settings moves the token into the keyring,
 * which no measured start should pay for. The server fails meanwhile, so no
 * list is drawn.
 */
export async function moveTokenToKeyring({ appBinary, settingsFile, api }) {
  api.failing(true);
  const app = spawn(appBinary, [], { stdio: "ignore" });
  try {
    for (let i = 0; i < 300; i++) {
      await sleep(100);
      if (!readFileSync(settingsFile, "utf8").includes('"token"')) return;
    }
    throw new Error("the application did not move its token into the keyring");
  } finally {
    await stopTree(app.pid);
    api.failing(false);
  }
}

/** One start of `subject` ({ title, argv }) to quiet, then its memory. */
export async function measureQuietStart(titleWatch, subject) {
  const { pid, titleMs, quietMs } = await startToQuiet(titleWatch, subject.title, subject.argv(), {
    timeoutMs: QUIET_TIMEOUT_MS,
  });
  const { pss, data } = await treeMemoryMb(pid);
  await stopTree(pid);
  return { titleMs, quietMs, pssMb: pss, dataMb: data };
}

// ---- a session of the automation build ---------------------------------------

/**
 * Launches the automation build on the current settings, waits until it is
 * quiet and runs `use({ session, appPid, rows })`; ends the app either way.
 */
export async function withQuietSession(driver, use) {
  const { session, appPid } = await launchAutomation(driver, { timeout: QUIET_TIMEOUT_MS });
  try {
    if ((await untilQuiet(appPid, { timeoutMs: QUIET_TIMEOUT_MS })) === null) throw new Error("the app did not get quiet");
    const rows = await session.execute("return document.querySelectorAll('main.list [title^=Copy]').length");
    return await use({ session, appPid, rows });
  } finally {
    await session.close();
    await stopTree(appPid);
  }
}

// ---- typing ------------------------------------------------------------------

/**
 * Types `word` into the search as real key events and times each letter in
 * the page, from the keydown event's timestamp:
 *  - script: to the end of the page's input handling, including the render
 *    it queues as a microtask (read in a microtask queued after it);
 *  - style and layout: forcing the document's style and layout right then;
 *  - painted: a message posted from the first animation frame after that
 *    arrives once the frame's style, layout and paint are done;
 *  - frame wait: from the end of layout to that animation frame (under one
 *    frame interval means it was painted by the next frame).
 */
export function measureTyping(driver, word) {
  return withQuietSession(driver, ({ session, appPid, rows }) => typeWithStamps(session, appPid, rows, word));
}

async function typeWithStamps(session, appPid, rows, word) {
  await session.execute(`
    window.__typing = [];
    let pending = null;
    window.addEventListener('keydown', (event) => {
      pending = { stamp: event.timeStamp, listener: performance.now() };
    }, true);
    const search = document.querySelector('input.search');
    search.addEventListener('input', () => {
      const key = pending;
      pending = null;
      if (!key) return;
      queueMicrotask(() => {
        key.scripted = performance.now();
        void document.body.offsetHeight;
        key.laidOut = performance.now();
        requestAnimationFrame(() => {
          key.frame = performance.now();
          const channel = new MessageChannel();
          channel.port1.onmessage = () => {
            key.drawn = performance.now();
            key.rows = document.querySelectorAll('main.list [title^=Copy]').length;
            window.__typing.push(key);
          };
          channel.port2.postMessage(null);
        });
      });
    });
    search.focus();
    return null;`);
  const keys = await typeWord(session, word, "__typing", {
    timeout: 120000,
    settle: () => untilQuiet(appPid, { timeoutMs: 120000 }),
  });
  const stampUsable = keys.every((k) => k.stamp <= k.listener && k.listener - k.stamp < 1000);
  const start = (k) => (stampUsable ? k.stamp : k.listener);
  return {
    rows,
    clock: stampUsable ? "keydown timestamp" : "keydown listener",
    freshDraw: await freshDrawOfList(session),
    perKey: keys.map((k, i) => ({
      key: word[i],
      scriptMs: k.scripted - start(k),
      styleLayoutMs: k.laidOut - k.scripted,
      frameWaitMs: k.frame - k.laidOut,
      paintedMs: k.drawn - start(k),
      rows: k.rows,
    })),
  };
}

/**
 * What the engine alone takes for the list the last letter drew: its markup
 * parsed into new elements, put in place of the drawn list, then styled and
 * laid out. Each time after a quiet while, as the letters are typed. The
 * median of three, and the same right after one another.
 */
async function freshDrawOfList(session) {
  await session.execute(`
    window.__freshDraw = null;
    (async () => {
      const main = document.querySelector('main.list');
      const drawn = main.firstElementChild;
      const markup = drawn.outerHTML;
      const drawOnce = () => {
        const holder = document.createElement('div');
        holder.innerHTML = markup;
        const copy = holder.firstElementChild;
        const start = performance.now();
        main.prepend(copy);
        void document.body.offsetHeight;
        const ms = performance.now() - start;
        copy.remove();
        void document.body.offsetHeight;
        return ms;
      };
      drawn.style.display = 'none';
      const quiet = [];
      const warm = [];
      for (let i = 0; i < 3; i++) {
        await new Promise((resolve) => setTimeout(resolve, 1000));
        quiet.push(drawOnce());
        warm.push(drawOnce());
      }
      drawn.style.display = '';
      window.__freshDraw = { quiet, warm, elements: drawn.getElementsByTagName('*').length };
    })();
    return null;`);
  await session.waitFor("return window.__freshDraw !== null", { timeout: 60000 });
  const { quiet, warm, elements } = await session.execute("return window.__freshDraw");
  return { quietMs: median(quiet), warmMs: median(warm), elements };
}

// ---- scrolling ---------------------------------------------------------------

/**
 * Scrolls the list from top to bottom a page at a time while the page notes
 * the time of every animation frame, and returns the longest frame. The steps
 * are Page Down keys on the list's first item as long as they move the list;
 * if one does not, the list's scrollTop is set a client height further each
 * frame instead. `limitMs` bounds the whole scroll.
 */
export function measureScroll(driver, { limitMs }) {
  return withQuietSession(driver, ({ session, rows }) => scrollToEnd(session, rows, limitMs));
}

async function scrollToEnd(session, rows, limitMs) {
  const position = () =>
    session.execute(`const list = document.querySelector('main.list');
      return { top: list.scrollTop, height: list.scrollHeight, client: list.clientHeight };`);
  await session.execute(`
    document.querySelector('main.list [aria-expanded]').focus();
    window.__frames = { times: [], on: true };
    const tick = () => {
      if (!window.__frames.on) return;
      window.__frames.times.push(performance.now());
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    return null;`);
  const twoFrames = `await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));`;
  const pressPageDown = (times) =>
    session.request("POST", "/actions", {
      actions: [
        {
          type: "key",
          id: "keyboard",
          actions: Array.from({ length: times }, () => [
            { type: "keyDown", value: PAGE_DOWN },
            { type: "keyUp", value: PAGE_DOWN },
            { type: "pause", duration: 16 },
          ]).flat(),
        },
      ],
    });
  const started = Date.now();
  const before = await position();
  await pressPageDown(1);
  await session.evaluate(twoFrames);
  let now = await position();
  const byKey = now.top > before.top;
  let steps = 1;
  if (byKey) {
    while (now.top + now.client < now.height - 1 && Date.now() - started < limitMs) {
      const last = now.top;
      await pressPageDown(10);
      await session.evaluate(twoFrames);
      steps += 10;
      now = await position();
      if (now.top === last) break;
    }
  } else {
    steps += await session.evaluate(
      `const [limitMs] = args;
       const list = document.querySelector('main.list');
       const until = performance.now() + limitMs;
       let steps = 0;
       while (list.scrollTop + list.clientHeight < list.scrollHeight - 1 && performance.now() < until) {
         list.scrollTop += list.clientHeight;
         steps++;
         await new Promise((resolve) => requestAnimationFrame(resolve));
       }
       ${twoFrames}
       return steps;`,
      Math.max(0, limitMs - (Date.now() - started)),
    );
    now = await position();
  }
  const times = await session.execute("window.__frames.on = false; return window.__frames.times;");
  const frames = times.slice(1).map((t, i) => t - times[i]);
  const sorted = [...frames].sort((a, b) => a - b);
  return {
    rows,
    byKey,
    steps,
    reachedEnd: now.top + now.client >= now.height - 1,
    scrolledPx: now.top,
    heightPx: now.height,
    longestFrameMs: sorted.at(-1) ?? 0,
    framesOver33: frames.filter((f) => f > 33).length,
    frames: frames.length,
    seconds: (Date.now() - started) / 1000,
  };
}

// ---- refreshes that change a few peers -----------------------------------------

/**
 * Clicks Refresh `count` times, each after the one before has finished, and
 * returns for each:
 *  - decode: the page's JSON.parse of the whole answer (the bridge's reply
 *    to "fetch_peers"), 0 where the page reads it without one;
 *  - applied: the ms from the moment the answer reached the page to the end of
 *    the first frame drawn after the refresh button came back, less the decode;
 *  - key: a key pressed the moment the decode ends (the answer arrives, where
 *    it has none), as a task queued then
 *    (where an input event would wait too): ArrowDown to the focused item of
 *    the list, from that moment until the frame after its handling is drawn;
 * and how many refreshes had no answer seen.
 */
/** VELMORA_BENCH_WITHOUT_HISTORY=1: the changing refreshes record nothing in the history. */
const WITHOUT_HISTORY = process.env.VELMORA_BENCH_WITHOUT_HISTORY === "1";

function changingRefreshes(session, count) {
  return session.evaluate(
    `const [count, withoutHistory] = args;
     // The handler's wrapper is kept alive here: one collected and made anew would lose the hook.
     const handler = (window.__bridgeHandler = window.webkit.messageHandlers.velmora);
     window.__answers ??= [];
     if (!handler.__hooked) {
       handler.__hooked = true;
       const post = handler.postMessage.bind(handler);
       handler.postMessage = (message) => {
         // Without a time, an answer is kept but not recorded in the history.
         if (withoutHistory && message && /^(save|renew)_kept_list$/.test(message.command)) message = { ...message, args: { ...message.args, at: '' } };
         const reply = post(message);
         return message && message.command === 'fetch_peers'
           ? reply.then((text) => {
               window.__answers.push(performance.now());
               window.__answerPending = true;
               // An answer read without one whole JSON.parse: its decode is none, and the key goes as it arrives.
               setTimeout(() => {
                 if (!window.__answerPending) return;
                 window.__answerPending = false;
                 window.__decodes.push(0);
                 window.__pressKey(performance.now());
               }, 0);
               return text;
             })
           : reply;
       };
     }
     window.__decodes ??= [];
     window.__pressKey = (since) => {
       const target = document.activeElement ?? document.body;
       target.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowDown', code: 'ArrowDown', bubbles: true, cancelable: true }));
       requestAnimationFrame(() => {
         const channel = new MessageChannel();
         channel.port1.onmessage = () => window.__keys.push(performance.now() - since);
         channel.port2.postMessage(null);
       });
     };
     window.__keys ??= [];
     if (!JSON.__timed) {
       // Only the answer starts so, or is this large; settings and other replies are left out.
       const parse = JSON.parse;
       JSON.parse = function (text, reviver) {
         const started = performance.now();
         const value = parse.call(this, text, reviver);
         if (typeof text === 'string' && (text.startsWith('{"answer":') || text.length > 1000000) && window.__answerPending) {
           window.__answerPending = false;
           const decoded = performance.now();
           window.__decodes.push(decoded - started);
           setTimeout(() => window.__pressKey(decoded), 0);
         }
         return value;
       };
       JSON.__timed = true;
       document.querySelector('main.list [aria-expanded]')?.focus();
     }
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
       const timer = setTimeout(() => { observer.disconnect(); reject(new Error('refresh did not finish')); }, 120000);
       check();
     });
     const whenIdle = () => new Promise((resolve) => {
       const check = () => (button().disabled ? setTimeout(check, 20) : resolve());
       check();
     });
     const times = [];
     const decodes = [];
     const keys = [];
     let unseen = 0;
     for (let i = 0; i < count; i++) {
       // A refresh of the 30 s timer still running would swallow the click (the button is disabled).
       await whenIdle();
       const answers = window.__answers.length;
       const [decoded, pressed] = [window.__decodes.length, window.__keys.length];
       const done = settled();
       button().click();
       await done;
       const drawn = await new Promise((resolve) => requestAnimationFrame(() => {
         const channel = new MessageChannel();
         channel.port1.onmessage = () => resolve(performance.now());
         channel.port2.postMessage(null);
       }));
       if (document.querySelector('.banner.error')) throw new Error(document.querySelector('.banner.error').textContent);
       // The 30 s timer may have refreshed meanwhile too: the latest answer is the one drawn.
       // One asked for before the hook was in place has no answer seen; it is left out.
       // The key's frame may come after the refresh's own.
       for (let waited = 0; window.__decodes.length > decoded && window.__keys.length === pressed && waited < 5000; waited += 10) {
         await new Promise((resolve) => setTimeout(resolve, 10));
       }
       if (window.__answers.length === answers || window.__decodes.length === decoded) unseen++;
       else {
         const decode = window.__decodes.at(-1);
         decodes.push(decode);
         times.push(drawn - window.__answers.at(-1) - decode);
         if (window.__keys.length > pressed) keys.push(window.__keys.at(-1));
       }
       await new Promise((resolve) => setTimeout(resolve, 50));
     }
     return { times, decodes, keys, unseen };`,
    count,
    WITHOUT_HISTORY,
  );
}

/** The series: refreshes up to each of `readings`, memory after each. */
export function measureChangingRefreshes(driver, readings) {
  return withQuietSession(driver, ({ session, appPid, rows }) => refreshSeries(session, appPid, rows, readings));
}

async function refreshSeries(session, appPid, rows, readings) {
  const answerToDrawnMs = [];
  const decodeMs = [];
  const keyMs = [];
  let unseen = 0;
  const memory = [];
  for (let done = 0; done < readings.at(-1); ) {
    const next = readings.find((r) => r > done);
    const started = Date.now();
    // One refresh a call: a driver request may take at most a minute.
    for (let i = done; i < next; i++) {
      const one = await changingRefreshes(session, 1);
      answerToDrawnMs.push(...one.times);
      decodeMs.push(...one.decodes);
      keyMs.push(...one.keys);
      unseen += one.unseen;
    }
    log(`changing refreshes ${done + 1}-${next}: ${((Date.now() - started) / (next - done)).toFixed(0)} ms each`);
    done = next;
    await untilQuiet(appPid, { timeoutMs: QUIET_TIMEOUT_MS });
    const { pss, data } = await treeMemoryMb(appPid);
    memory.push({ refreshes: done, pssMb: pss, dataMb: data, byProcess: memoryByProcess(appPid) });
  }
  return { rows, answerToDrawnMs, decodeMs, keyMs, unseen, memory };
}

export const settingsFileIn = (dataHome) => path.join(dataHome, "com.quendal.velmora-clients", "settings.json");
