#!/usr/bin/env node
// Purchasing page benchmark in headless chromium against the test HTTP adapter,
// with 10,000 articles and 200,000 movements (about a twelfth of them inside
// the 60-day window):
//  1. navigation start → the page's first computation shown and painted;
//  2. computeReorderSuggestions alone, bundled from the store and run in the
//     same browser on the same database, with no page rendering.
// Prints medians; it asserts nothing.
// Usage: node e2e/bench/purchasing.mjs [--rounds N]
import assert from 'node:assert/strict';
import path from 'node:path';
import { rolldown } from 'rolldown';
import { missingPrerequisites, repoRoot, startServer } from '../lib/server.mjs';
import { launchFreshContext } from '../lib/browser.mjs';
import { eventually, waitForAppDb } from '../lib/app.mjs';
import { median, ms, writeArticles, writeMovements } from './lib.mjs';

const ARTICLES = 10000;
const SECTIONS = 8;
const MOVEMENTS = 200000;
const argRounds = process.argv.indexOf('--rounds');
const ROUNDS = argRounds > 0 ? Number(process.argv[argRounds + 1]) : 7;

// Init script: once the footer line (or the empty view) is in the page,
// records the time since navigation start, after the frame that shows it; and
// when the page's read of the movement window started and ended.
function watchPurchasing() {
  const getAll = IDBIndex.prototype.getAll;
  IDBIndex.prototype.getAll = function (...args) {
    const request = getAll.apply(this, args);
    if (this.objectStore.name === 'movements' && !window.__kbRead) {
      const read = { start: performance.now() };
      window.__kbRead = read;
      request.addEventListener('success', () => (read.end = performance.now()));
    }
    return request;
  };
  const frame = () => {
    const text = document.querySelector('main')?.textContent ?? '';
    if (/Position\(en\) ausgewählt|Nichts zu bestellen/.test(text)) {
      const shown = performance.now();
      const rows = document.querySelectorAll('main tbody tr').length;
      const ch = new MessageChannel();
      ch.port1.onmessage = () => {
        window.__kbPurchasing = { shown, painted: performance.now(), rows, read: window.__kbRead };
      };
      requestAnimationFrame(() => ch.port2.postMessage(0));
      return;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// The store's computation as one script for the page, on its own database connection.
async function reorderBundle() {
  const entry = path.join(repoRoot, 'e2e', 'bench', '.reorder-entry.ts');
  const bundle = await rolldown({
    input: entry,
    resolve: { alias: { '@': repoRoot } },
    plugins: [
      {
        name: 'entry',
        resolveId: (id) => (id === entry ? id : null),
        load: (id) =>
          id === entry ? 'import { computeReorderSuggestions } from "@/store/reorder";\nwindow.__kbReorder = computeReorderSuggestions;\n' : null,
      },
    ],
    logLevel: 'silent',
  });
  const { output } = await bundle.generate({ format: 'iife' });
  await bundle.close();
  return output[0].code;
}

async function pageLoads(page, url, rounds) {
  const shown = [];
  const painted = [];
  const readStart = [];
  const readEnd = [];
  let rows = 0;
  // Two uncounted loads first: the database settles after the large write.
  for (let i = -2; i < rounds; i++) {
    await page.goto(url('/einkauf'));
    const r = await eventually(async () => {
      const v = await page.evaluate(() => window.__kbPurchasing);
      assert.ok(v, 'purchasing page not rendered yet');
      return v;
    }, { timeout: 120000, interval: 50 });
    if (i < 0) continue;
    shown.push(r.shown);
    painted.push(r.painted);
    readStart.push(r.read?.start ?? NaN);
    readEnd.push(r.read?.end ?? NaN);
    rows = r.rows;
  }
  return { shown: median(shown), painted: median(painted), rows, readStart: median(readStart), readEnd: median(readEnd) };
}

// Runs in the page: the computation's two reads done raw, to tell the database's share.
async function rawReads(windowMs) {
  const req = (r) => new Promise((res, rej) => { r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
  const db = await req(indexedDB.open('kistenwart'));
  const t0 = performance.now();
  const tx = db.transaction(['movements', 'articles'], 'readonly');
  const range = IDBKeyRange.lowerBound(new Date(Date.now() - windowMs), true);
  const [movements] = await Promise.all([
    req(tx.objectStore('movements').index('createdAt').getAll(range)),
    req(tx.objectStore('articles').getAll()),
  ]);
  const t = performance.now() - t0;
  // The change key's two counts, which the page waits for before its first computation.
  const t1 = performance.now();
  const counts = db.transaction(['movements', 'articles'], 'readonly');
  await Promise.all([req(counts.objectStore('movements').count()), req(counts.objectStore('articles').count())]);
  const count = performance.now() - t1;
  db.close();
  return { t, count, inWindow: movements.length };
}

async function computationAlone(page, url, code, rounds) {
  await page.goto(url('/impressum'));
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

async function main() {
  const problems = missingPrerequisites();
  if (problems.length) {
    for (const p of problems) console.log(`error: ${p}`);
    return 1;
  }
  const code = await reorderBundle();
  const server = await startServer();
  const env = await launchFreshContext();
  const url = (p) => server.base + p;
  try {
    const page = env.context.pages()[0] ?? (await env.context.newPage());
    page.setDefaultTimeout(120000);
    await page.goto(url('/dashboard'));
    await waitForAppDb(page);
    const t = Date.now();
    await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
    await page.evaluate(writeMovements, { firstId: 1, count: MOVEMENTS, today: 0, articles: ARTICLES });
    console.log(`data: ${ARTICLES} articles, ${MOVEMENTS} movements written in ${Date.now() - t} ms`);

    await env.context.addInitScript(watchPurchasing);
    const loads = await pageLoads(page, url, ROUNDS);
    const alone = await computationAlone(page, url, code, ROUNDS);

    console.log('');
    console.log(`purchasing page, ${ARTICLES} articles, ${MOVEMENTS} movements, median of ${ROUNDS}:`);
    console.log(`  navigation start → first computation painted   ${ms(loads.painted)}   (in DOM ${ms(loads.shown)}, ${loads.rows} rows)`);
    console.log(`  the page's movement read: starts ${ms(loads.readStart)}, ends ${ms(loads.readEnd)} after navigation start`);
    console.log(`  computeReorderSuggestions alone                ${ms(alone.t)}   (${alone.listed} suggestions)`);
    console.log(`  its two reads done raw                         ${ms(alone.raw)}   (${alone.inWindow} movements in the 60-day window)`);
    console.log(`  the change key's two counts done raw          ${ms(alone.count)}`);
    console.log(`  page minus computation                         ${ms(loads.painted - alone.t)}`);
    return 0;
  } finally {
    await env.close();
    await server.stop();
  }
}

main().then(
  (code) => process.exit(code),
  (err) => {
    console.log(`error: ${err?.stack ?? err}`);
    process.exit(1);
  },
);
