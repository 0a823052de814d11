// The details card for a peer with a month of history: the history is
// recorded through the page's bridge at times spread over 30 days, then the
// card is opened for a peer that flipped all month and its script is timed.
import { withQuietSession } from "./large_accounts.mjs";
import { median } from "./processes.mjs";

const DAY_MS = 24 * 60 * 60 * 1000;
/** Answers recorded in one driver request: a request may take at most a minute. */
const RECORDS_PER_REQUEST = 500;

/**
 * In a quiet session of the account the settings hold (whose answer is
 * `answerText`), records an answer every `stepMs` over `days` days (under the
 * 2 minutes after which time counts as not observed), with the first row's
 * peer flipping every 5 answers and `flippers - 1` others on rhythms of
 * their own, and opens that peer's
 * card `opens` times. Each open: the script from the focus that opens it to a
 * microtask after it; the script from the history's last answer to the bars
 * in the card, plus a microtask; and, from the card asking for the history
 * once the focus has rested, the frame painted with them.
 */
export function measureCard(driver, { answerText, days = 30, stepMs = 110000, flippers = 5, opens = 9 }) {
  return withQuietSession(driver, async ({ session }) => {
    const peerId = await session.execute("return document.querySelector('main.list .peer-row[data-peer-id]').dataset.peerId");
    // The page's own records wait while the month is written, so that none lands after it and dates it.
    await session.execute(`
      const handler = window.webkit.messageHandlers.velmora;
      const post = (window.__cardPost = handler.postMessage.bind(handler));
      window.__cardHold = true;
      window.__cardReplies = [];
      window.__cardAsks = [];
      window.__cardPlace = null;
      handler.postMessage = (message) => {
        const command = message && message.command;
        if (/^(save|renew)_kept_list$/.test(command) && window.__cardHold) return Promise.resolve('null');
        const reply = post(message);
        if (command === 'peer_history') {
          window.__cardAsks.push(performance.now());
          window.__cardPlace = { apiUrl: message.args.apiUrl, account: message.args.account };
          reply.then(() => window.__cardReplies.push(performance.now()), () => undefined);
        }
        return reply;
      };
      return null;`);
    const focusRow = `const row = document.querySelector('main.list .peer-row[data-peer-id="' + arguments[0] + '"]'); row.focus(); return null;`;
    // The account's place as the card asks for it.
    await session.execute(focusRow, peerId);
    const place = await session.waitFor("return window.__cardPlace", { timeout: 10000, message: "the card's history query" });
    await session.execute("document.activeElement.blur(); return null;");

    const base = JSON.parse(answerText);
    const cardIndex = base.findIndex((peer) => peer.id === peerId);
    if (cardIndex < 0) throw new Error(`the first row's peer ${peerId} is not in the answer`);
    const flipping = [cardIndex, ...[1, 2, 3, 4, 5, 6, 7].map((k) => (cardIndex + k * 97) % base.length)].slice(0, flippers);
    const now = await session.execute("return window.__velmoraClock.now()");
    const from = now - days * DAY_MS;
    const steps = Math.floor((now - from) / stepMs);
    await session.evaluate(
      `const [answerText, place] = args;
       await window.__cardPost({ command: 'delete_history', args: place });
       window.__cardBase = JSON.parse(answerText);
       return null;`,
      answerText,
      place,
    );
    const started = Date.now();
    for (let done = 0; done < steps; ) {
      const count = Math.min(RECORDS_PER_REQUEST, steps - done);
      await session.evaluate(
        `const [place, flipping, from, stepMs, first, count] = args;
         const peers = window.__cardBase;
         for (let i = first; i < first + count; i++) {
           flipping.forEach((index, k) => { peers[index].connected = Math.floor(i / (k === 0 ? 5 : 7 * k)) % 2 === 0; });
           await window.__cardPost({ command: 'save_kept_list', args: { ...place, at: String(from + i * stepMs), peers: JSON.stringify(peers) } });
         }
         return null;`,
        place,
        flipping,
        from,
        stepMs,
        done,
        count,
      );
      done += count;
    }
    const recordMs = (Date.now() - started) / steps;
    await session.execute("window.__cardHold = false; return null;");

    const history = await session.evaluate(
      `const [place, peer, from, to] = args;
       const text = await window.__cardPost({ command: 'peer_history', args: { ...place, peer, from: String(from), to: String(to) } });
       const answer = JSON.parse(text);
       return { stretches: answer.stretches.length, disconnects: answer.disconnects, state: answer.state };`,
      place,
      peerId,
      now - 7 * DAY_MS,
      now,
    );

    const times = [];
    for (let i = 0; i < opens; i++) {
      times.push(
        await session.evaluate(
          `const [peer] = args;
           document.activeElement.blur();
           await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 200)));
           window.__cardReplies = [];
           window.__cardAsks = [];
           const row = document.querySelector('main.list .peer-row[data-peer-id="' + peer + '"]');
           const drawn = new Promise((resolve, reject) => {
             const timer = setTimeout(() => reject(new Error('the card showed no history')), 20000);
             const observer = new MutationObserver(() => {
               if (!document.querySelector('[role=tooltip] .peer-history')) return;
               observer.disconnect();
               clearTimeout(timer);
               queueMicrotask(() => resolve(performance.now()));
             });
             observer.observe(document.body, { childList: true, subtree: true });
           });
           const start = performance.now();
           row.focus();
           await Promise.resolve();
           const opened = performance.now();
           if (!document.querySelector('[role=tooltip]')) throw new Error('no card opened');
           const shown = await drawn;
           const answered = Math.max(...window.__cardReplies);
           // The card asks once the focus has rested: its answer and frame count from the asking.
           const asked = Math.min(...window.__cardAsks);
           const painted = await new Promise((resolve) => requestAnimationFrame(() => {
             const channel = new MessageChannel();
             channel.port1.onmessage = () => resolve(performance.now());
             channel.port2.postMessage(null);
           }));
           const bars = document.querySelectorAll('[role=tooltip] [role=img] rect').length;
           return { openMs: opened - start, restMs: asked - start, historyMs: shown - answered, waitMs: answered - asked, paintedMs: painted - asked, bars };`,
          peerId,
        ),
      );
    }
    return { peerId, steps, recordMs, history, times };
  });
}

/** Median and worst of each timing of the opens. */
export function cardFindings(times) {
  const of = (read) => {
    const values = times.map(read);
    return { median: median(values), worst: Math.max(...values) };
  };
  return {
    script: of((t) => t.openMs + t.historyMs),
    open: of((t) => t.openMs),
    history: of((t) => t.historyMs),
    painted: of((t) => t.paintedMs),
  };
}
