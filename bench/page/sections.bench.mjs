// Times the peer sections and the peer list for a large account: 5,000 peers
// in 50 groups, three groups each. Then the shapes that a pairwise step would
// make quadratic: many records of one id, many groups of one peer, many peers
// of one group. Prints median times.
//
//   node bench/page/sections.bench.mjs        (from the repository root,
//                                               after `npm ci` in page/)
//
// The page's sources are bundled in memory with the esbuild that Vite brings,
// and drawn into jsdom, so the script needs nothing beyond page/node_modules.

import { createRequire } from "node:module";
import { fileURLToPath } from "node:url";

const PAGE_DIR = fileURLToPath(new URL("../../page/", import.meta.url));
const requireFromPage = createRequire(PAGE_DIR + "package.json");
const esbuild = requireFromPage("esbuild");
const { JSDOM } = requireFromPage("jsdom");

const PEER_COUNT = 5000;
const GROUP_COUNT = 50;
const GROUPS_PER_PEER = 3;
const TYPED_WORD = "berlin";

async function loadPage() {
  const bundle = await esbuild.build({
    stdin: {
      contents: `
        export { buildSections, createSectionsMemo } from "./src/model/sections";
        export { reuseUnchangedPeers } from "./src/model/stableLists";
        export { SectionList } from "./src/peerList/SectionList";
        export { h, render } from "preact";
      `,
      resolveDir: PAGE_DIR,
      loader: "ts",
    },
    bundle: true,
    write: false,
    format: "esm",
    platform: "neutral",
    jsx: "automatic",
    jsxImportSource: "preact",
    // jsdom draws no styles: the list's style sheet is left out.
    loader: { ".css": "empty" },
    // What Vite would put in for the build's settings.
    define: { "import.meta.env": JSON.stringify({ VITE_PRODUCT_NAME: "Velmora Clients", VITE_BRIDGE_HANDLER: "velmora" }) },
    logLevel: "error",
  });
  const code = bundle.outputFiles[0].text;
  return import("data:text/javascript;base64," + Buffer.from(code).toString("base64"));
}

// A small deterministic generator, so that every run times the same data.
function random(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

const CITIES = ["berlin", "lisbon", "oslo", "madrid", "vienna", "dublin", "prague", "zurich", "bergen", "lyon"];
const ROLES = ["web", "db", "cache", "build", "edge", "mail", "vpn", "desk", "lab", "kiosk"];
const SYSTEMS = ["Linux", "Windows", "Darwin", "Android", "iOS", ""];

/** A peer record with nothing but an id, a name and its groups. */
function barePeer(id, name, groups = []) {
  return {
    id,
    name,
    hostname: null,
    ip: null,
    ipv6: null,
    connected: false,
    last_seen: null,
    os: null,
    dns_label: null,
    groups,
    version: null,
    city_name: null,
    country_code: null,
  };
}

const SHAPE_SIZE = 10000;
const GROUPS_OF_ONE_PEER = 50000;

function makePeers() {
  const next = random(42);
  const pick = (list) => list[Math.floor(next() * list.length)];
  const groups = Array.from({ length: GROUP_COUNT }, (_, g) => ({
    id: `grp-${g.toString(36)}`,
    name: `${pick(CITIES)} ${pick(ROLES)} ${g}`,
    peers_count: null,
  }));
  return Array.from({ length: PEER_COUNT }, (_, i) => {
    const own = new Set();
    while (own.size < GROUPS_PER_PEER) own.add(groups[Math.floor(next() * GROUP_COUNT)]);
    const name = `${pick(ROLES)}-${pick(CITIES)}-${i}`;
    return {
      id: `peer-${i}`,
      name,
      hostname: `${name}.example.net`,
      ip: `100.${64 + (i >> 16)}.${(i >> 8) & 255}.${i & 255}`,
      ipv6: null,
      connected: next() < 0.6,
      last_seen: null,
      os: pick(SYSTEMS) || null,
      dns_label: `${name}.mesh`,
      groups: [...own],
      version: "0.27.0",
      city_name: null,
      country_code: null,
    };
  });
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

/**
 * Wall time and the process's processor time of one run, in ms. On a busy
 * machine the processor time is the steadier of the two.
 */
function time(run) {
  const cpuStart = process.cpuUsage();
  const start = performance.now();
  run();
  const wall = performance.now() - start;
  const cpu = process.cpuUsage(cpuStart);
  return { wall, cpu: (cpu.user + cpu.system) / 1000 };
}

function medians(samples) {
  return { wall: median(samples.map((s) => s.wall)), cpu: median(samples.map((s) => s.cpu)) };
}

/** Timings of `rounds` runs of `run` after `warmup` untimed runs. */
function sample(run, { rounds, warmup }) {
  for (let i = 0; i < warmup; i++) run();
  return Array.from({ length: rounds }, () => time(run));
}

const measure = (run, counts) => medians(sample(run, counts));

const ms = (value) => `${value.toFixed(2)} ms`.padStart(12);

async function main() {
  const dom = new JSDOM("<!doctype html><html><body></body></html>");
  globalThis.window = dom.window;
  globalThis.document = dom.window.document;

  const { buildSections, createSectionsMemo, reuseUnchangedPeers, SectionList, h, render } = await loadPage();
  const peers = makePeers();
  const favoriteIds = peers.filter((_, i) => i % 97 === 0).map((peer) => peer.id);
  const prefixes = Array.from({ length: TYPED_WORD.length + 1 }, (_, n) => TYPED_WORD.slice(0, n));
  const results = [];
  const report = (label, value) => results.push([label, value]);

  console.log(
    `${PEER_COUNT} peers, ${GROUP_COUNT} groups, ${GROUPS_PER_PEER} groups per peer, ` +
      `${favoriteIds.length} favourites; typing "${TYPED_WORD}"; Node ${process.version}`,
  );

  // Each prefix as it is typed, from the empty search to the whole word.
  const allPrefixes = [];
  for (const prefix of prefixes) {
    const rows = buildSections(peers, favoriteIds, prefix).reduce((n, s) => n + s.peers.length, 0);
    const samples = sample(() => buildSections(peers, favoriteIds, prefix), { rounds: 30, warmup: 5 });
    allPrefixes.push(...samples);
    report(`buildSections "${prefix}" (${rows} rows)`, medians(samples));
  }
  report("buildSections, all prefixes", medians(allPrefixes));

  // The main screen's memo keeps the peer list's search texts and order, so a
  // keystroke only filters; every new peer list pays once for them.
  const memoKeystroke = [];
  for (let round = 0; round < 15; round++) {
    const sectionsFor = createSectionsMemo();
    sectionsFor(peers, favoriteIds, "x"); // first use after a refresh
    for (const prefix of prefixes) {
      memoKeystroke.push(time(() => sectionsFor(peers, favoriteIds, prefix)));
    }
  }
  report("memo, one keystroke on a known peer list", medians(memoKeystroke));
  report(
    "memo, first call on a new peer list",
    measure(() => createSectionsMemo()(peers.slice(), favoriteIds, ""), { rounds: 15, warmup: 2 }),
  );

  // The shapes, as a refresh brings them and as the sections are built from them.
  const shapeCounts = { rounds: 5, warmup: 1 };
  const ops = { id: "grp-ops", name: "ops", peers_count: null };
  const oneId = Array.from({ length: SHAPE_SIZE }, (_, i) => barePeer("same", `n${i}`, i % 2 ? [ops] : []));
  // The same records again, reversed, every tenth changed: each is matched by content.
  const oneIdAgain = () => oneId.map((peer, i) => ({ ...peer, connected: i % 10 === 0 })).reverse();
  report(
    `refresh: ${SHAPE_SIZE} records of one id, reversed`,
    measure(() => reuseUnchangedPeers(oneId, oneIdAgain()), shapeCounts),
  );
  report(
    `buildSections: ${SHAPE_SIZE} records of one id`,
    measure(() => buildSections(oneId, ["same"], ""), shapeCounts),
  );
  const manyGroups = Array.from({ length: GROUPS_OF_ONE_PEER }, (_, g) => ({
    id: `grp-${g}`,
    name: `group ${g}`,
    peers_count: null,
  }));
  const groupsTwice = [barePeer("p", "p", [...manyGroups, ...manyGroups])];
  report(
    `buildSections: one peer in ${GROUPS_OF_ONE_PEER} groups, each listed twice`,
    measure(() => buildSections(groupsTwice, [], ""), shapeCounts),
  );
  const oneGroup = Array.from({ length: 2 * SHAPE_SIZE }, (_, i) => barePeer(`peer-${i % SHAPE_SIZE}`, `n${i}`, [ops]));
  report(
    `buildSections: ${2 * SHAPE_SIZE} peers in one group, each id twice`,
    measure(() => buildSections(oneGroup, [], ""), shapeCounts),
  );
  const oneGroupAgain = () => oneGroup.map((peer) => ({ ...peer }));
  report(
    `refresh: ${2 * SHAPE_SIZE} peers in one group, unchanged`,
    measure(() => reuseUnchangedPeers(oneGroup, oneGroupAgain()), shapeCounts),
  );

  // Drawing: every section expanded, as after a start.
  const noop = () => {};
  const favorites = new Set(favoriteIds);
  const listFor = (sections) =>
    h(SectionList, { sections, collapsed: [], favorites, onToggleCollapsed: noop, onToggleFavorite: noop });
  const fullSections = buildSections(peers, favoriteIds, "");
  const rowCount = fullSections.reduce((n, s) => n + s.peers.length, 0);

  const container = document.createElement("div");
  document.body.append(container);
  // jsdom takes seconds per draw here, so three draws have to do.
  const firstDraws = [];
  for (let round = 0; round < 3; round++) {
    render(null, container);
    firstDraws.push(time(() => render(listFor(fullSections), container)));
  }
  report(`first draw of the full list (${rowCount} rows)`, medians(firstDraws));

  // A redraw with new but equal sections, as after a refresh that changed nothing.
  render(listFor(fullSections), container);
  report(
    "redraw of the full list with equal sections",
    measure(() => render(listFor(buildSections(peers, favoriteIds, "")), container), { rounds: 9, warmup: 2 }),
  );

  // Typing the word into a list that shows every section expanded, as the
  // main screen does it: through the memo, then a redraw.
  const typing = [];
  for (let round = 0; round < 5; round++) {
    const sectionsFor = createSectionsMemo();
    render(listFor(sectionsFor(peers, favoriteIds, "")), container);
    for (const prefix of prefixes.slice(1)) {
      typing.push(time(() => render(listFor(sectionsFor(peers, favoriteIds, prefix)), container)));
    }
  }
  report("keystroke: memo + redraw", medians(typing));
  render(null, container);

  const width = Math.max(...results.map(([label]) => label.length));
  console.log(`${"median of".padEnd(width)}  ${"wall".padStart(12)}  ${"processor".padStart(12)}`);
  for (const [label, { wall, cpu }] of results) console.log(`${label.padEnd(width)}  ${ms(wall)}  ${ms(cpu)}`);
}

await main();
