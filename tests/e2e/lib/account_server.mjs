// A management API whose account the test changes between refreshes, and
// which can go away and come back on the same address.
import { createServer } from "node:http";

/** A peer record as the management API sends it. */
export function apiPeer(id, name, connected, ip = null, groups = []) {
  return { id, name, ip, connected, groups, hostname: name, os: "Linux" };
}

export async function startAccountServer(token, peers = []) {
  // The peers of each token: one server may hold several accounts.
  const accounts = new Map([[token, peers]]);
  const state = { failing: false };
  // When each request for the peers came (Date.now()), whatever its answer.
  const requests = [];
  const server = createServer((request, response) => {
    if (request.url !== "/api/peers") return response.writeHead(404).end("not found");
    requests.push(Date.now());
    const given = request.headers.authorization?.replace(/^Token /, "");
    if (!accounts.has(given)) return response.writeHead(401).end("401 Unauthorized");
    if (state.failing) return response.writeHead(503).end("down for maintenance");
    response.setHeader("Content-Type", "application/json");
    response.end(JSON.stringify(accounts.get(given)));
  });
  const listen = (port) => new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  await listen(0);
  const port = server.address().port;
  return {
    url: `http://127.0.0.1:${port}`,
    /** When each request for the peers came, in order (Date.now()). */
    requests,
    /** What the next answers hold. */
    set peers(next) {
      accounts.set(token, next);
    },
    /** What the next answers to another account's token hold. */
    account(otherToken, next) {
      accounts.set(otherToken, next);
    },
    /** The token is no longer accepted: the next answers to it are 401. */
    revoke(revokedToken) {
      accounts.delete(revokedToken);
    },
    /** Whether the next answers are errors (503). */
    set failing(on) {
      state.failing = on;
    },
    /** Stops listening: connections are refused until `resume`. */
    async pause() {
      server.closeAllConnections?.();
      await new Promise((resolve) => server.close(resolve));
    },
    resume: () => listen(port),
    stop() {
      server.closeAllConnections?.();
      server.close();
    },
  };
}
