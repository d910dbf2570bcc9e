#!/usr/bin/env node
// Purchasing page benchmark in headless chromium against the test HTTP adapter,
// with 10,000 articles and 200,000 movements (about a twelfth of them inside
// the 60-day window):
//  1. navigation start → the page's first computation shown and painted;
//  2. computeReorderSuggestions alone, bundled from the store and run in the
//     same browser on the same database, with no page rendering.
// Prints medians; it asserts nothing.
// Usage: node e2e/bench/purchasing.mjs [--rounds N] [--small]
import { bundleForPage } from "../lib/bundle.mjs";
import { median, medians, ms, numberArg, report, runBench, size, timedLoads, writeArticles, writeMovements } from "./lib.mjs";

const ARTICLES = size(10000, 500);
const SECTIONS = 8;
const MOVEMENTS = size(200000, 5000);
const ROUNDS = numberArg("--rounds", 7);

// Init script: once the footer line (or the empty view) is in the page,
// records the time since navigation start, after the frame that shows it; and
// when the page's read of the movement window started and ended.
function watchPurchasing() {
  const getAll = IDBIndex.prototype.getAll;
  IDBIndex.prototype.getAll = function (...args) {
    const request = getAll.apply(this, args);
    if (this.objectStore.name === "movements" && !window.__kbRead) {
      const read = { start: performance.now() };
      window.__kbRead = read;
      request.addEventListener("success", () => (read.end = performance.now()));
    }
    return request;
  };
  window.__kbBench.whenShown(
    "__kbPurchasing",
    () => /Position\(en\) ausgewählt|Nichts zu bestellen/.test(document.querySelector("main")?.textContent ?? ""),
    () => ({ rows: document.querySelectorAll("main tbody tr").length, read: window.__kbRead }),
  );
}

// The store's computation as one script for the page, on its own database connection.
const reorderBundle = () =>
  bundleForPage({ source: 'import { computeReorderSuggestions } from "@/store/reorder";\nwindow.__kbReorder = computeReorderSuggestions;\n' });

async function pageLoads(page, url, rounds) {
  const loads = await timedLoads(page, url, "/einkauf", "__kbPurchasing", rounds, { timeout: 120000 });
  const { shown, painted } = medians(loads, ["shown", "painted"]);
  return {
    shown,
    painted,
    rows: loads.at(-1).rows,
    readStart: median(loads.map((r) => r.read?.start ?? NaN)),
    readEnd: median(loads.map((r) => r.read?.end ?? NaN)),
  };
}

// Runs in the page: the computation's two reads done raw, to tell the database's share.
async function rawReads(windowMs) {
  const { req, open } = window.__kbBench;
  const db = await open();
  const t0 = performance.now();
  const tx = db.transaction(["movements", "articles"], "readonly");
  const range = IDBKeyRange.lowerBound(new Date(Date.now() - windowMs), true);
  const [movements] = await Promise.all([
    req(tx.objectStore("movements").index("createdAt").getAll(range)),
    req(tx.objectStore("articles").getAll()),
  ]);
  const t = performance.now() - t0;
  // The change key's two counts, which the page waits for before its first computation.
  const t1 = performance.now();
  const counts = db.transaction(["movements", "articles"], "readonly");
  await Promise.all([req(counts.objectStore("movements").count()), req(counts.objectStore("articles").count())]);
  const count = performance.now() - t1;
  db.close();
  return { t, count, inWindow: movements.length };
}

async function computationAlone(page, url, code, rounds) {
  await page.goto(url("/impressum"));
  await page.addScriptTag({ content: code });
  const runs = await page.evaluate(async (rounds) => {
    const out = [];
    for (let i = -2; i < rounds; i++) {
      const t0 = performance.now();
      const list = await window.__kbReorder();
      const t = performance.now() - t0;
      if (i >= 0) out.push({ t, listed: list.length });
    }
    return out;
  }, rounds);
  const raw = [];
  for (let i = 0; i < rounds; i++) raw.push(await page.evaluate(rawReads, 60 * 86400000));
  return { t: median(runs.map((r) => r.t)), listed: runs[0].listed, raw: median(raw.map((r) => r.t)), count: median(raw.map((r) => r.count)), inWindow: raw[0].inWindow };
}

runBench(async ({ page, context, url, prepared: code }) => {
  const t = Date.now();
  await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
  await page.evaluate(writeMovements, { firstId: 1, count: MOVEMENTS, today: 0, articles: ARTICLES });
  console.log(`data: ${ARTICLES} articles, ${MOVEMENTS} movements written in ${Date.now() - t} ms`);

  await context.addInitScript(watchPurchasing);
  const loads = await pageLoads(page, url, ROUNDS);
  const alone = await computationAlone(page, url, code, ROUNDS);

  report([
    `purchasing page, ${ARTICLES} articles, ${MOVEMENTS} movements, median of ${ROUNDS}:`,
    `  navigation start → first computation painted   ${ms(loads.painted)}   (in DOM ${ms(loads.shown)}, ${loads.rows} rows)`,
    `  the page's movement read: starts ${ms(loads.readStart)}, ends ${ms(loads.readEnd)} after navigation start`,
    `  computeReorderSuggestions alone                ${ms(alone.t)}   (${alone.listed} suggestions)`,
    `  its two reads done raw                         ${ms(alone.raw)}   (${alone.inWindow} movements in the 60-day window)`,
    `  the change key's two counts done raw          ${ms(alone.count)}`,
    `  page minus computation                         ${ms(loads.painted - alone.t)}`,
  ]);
}, { prepare: reorderBundle });
