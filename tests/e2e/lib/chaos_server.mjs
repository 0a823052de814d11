// A management API that misbehaves on request: each mode answers the peer
// list in one hostile way; "normal" answers a small good account.
import { createServer } from "node:http";
import { readFileSync } from "node:fs";
import { demoAccount } from "./mock_api.mjs";

const MB = 1024 * 1024;

/** Streams `total` bytes made of `head`, repeats of `unit` and `tail`, without holding them. */
function stream(response, head, unit, tail, total) {
  const chunk = Buffer.from(unit.repeat(Math.max(1, Math.floor((64 * 1024) / unit.length))));
  let left = total - head.length - tail.length;
  response.write(head);
  const pump = () => {
    while (left > 0) {
      const piece = left >= chunk.length ? chunk : chunk.subarray(0, left - (left % unit.length));
      if (piece.length === 0) break;
      left -= piece.length;
      if (!response.write(piece)) return response.once("drain", pump);
    }
    response.end(tail);
  };
  response.on("error", () => {});
  pump();
}

const peer = (id, groups) =>
  JSON.stringify({ id, name: `peer-${id}`, ip: "100.64.0.1", connected: true, groups });

/** A one-peer account whose peer is named `name`. */
export const accountNamed = (name) => (response) =>
  response.end(JSON.stringify([{ id: name, name, ip: "100.64.0.7", connected: true, groups: [] }]));

export const modes = {
  normal: (response) => response.end(readFileSync(demoAccount)),
  serverError: (response) => response.writeHead(500).end("try again later"),
  newerList: (response) => accountNamed("newer-list")(response),
  resetMidBody: (response) => {
    response.writeHead(200, { "Content-Type": "application/json", "Content-Length": "100000" });
    response.write(readFileSync(demoAccount).subarray(0, 5000));
    setTimeout(() => response.socket.destroy(), 50);
  },
  hugeMinimalPeers: (response) => stream(response, "[", "{},", "{}]", 100 * MB),
  duplicateIds: (response) =>
    response.end("[" + Array.from({ length: 10000 }, () => peer("same", [{ id: "g", name: "G" }])).join(",") + "]"),
  manyGroups: (response) =>
    response.end(
      "[" + peer("wide", Array.from({ length: 50000 }, (_, i) => ({ id: `g${i}`, name: `Group ${i}` }))) + "]",
    ),
  invalidUtf8: (response) =>
    response.end(
      Buffer.concat([Buffer.from('[{"id":"bad","name":"caf'), Buffer.from([0xc3, 0x28, 0xff]), Buffer.from('","ip":"100.64.0.9"}]')]),
    ),
  deepNesting: (response) =>
    response.end('[{"id":"deep","name":"deep","extra":' + "[".repeat(100000) + "]".repeat(100000) + "}]"),
  hugeErrorPage: (response) => {
    response.statusCode = 500;
    response.setHeader("Content-Type", "text/html");
    stream(response, "<html><body>", "<p>Internal error, please try again later.</p>", "</body></html>", 100 * MB);
  },
};

export async function startChaosServer(token) {
  const server = createServer((request, response) => {
    if (request.url !== "/api/peers") return response.writeHead(404).end("not found");
    if (request.headers.authorization !== `Token ${token}`) return response.writeHead(401).end("401 Unauthorized");
    response.setHeader("Content-Type", "application/json");
    const next = state.queue.shift();
    if (!next) return modes[state.mode](response);
    setTimeout(() => next.answer(response), next.delayMs);
  });
  const state = { mode: "normal", queue: [] };
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}`,
    set mode(name) {
      state.mode = name;
    },
    /** The next requests, one each, get these answers ({ delayMs, answer }) before the mode applies again. */
    queue(...answers) {
      state.queue.push(...answers);
    },
    stop() {
      server.closeAllConnections?.();
      server.close();
    },
  };
}
