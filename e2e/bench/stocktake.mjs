#!/usr/bin/env node
// Stocktake benchmark in headless chromium against the test HTTP adapter, at
// 10,000 articles in 8 sections:
//  1. finishing a stocktake with 1,000 differences with the stocktaking page
//     open, beside the same 1,000 bookMovement calls made with no page
//     listening (the store bundled on its own and run on a page without queries);
//  2. a digit typed into a count field until the row's status and the progress
//     line are painted.
// Prints medians beside their targets; it asserts nothing.
// Usage: node e2e/bench/stocktake.mjs [--rounds N] [--keys N]
import path from 'node:path';
import assert from 'node:assert/strict';
import { rolldown } from 'rolldown';
import { missingPrerequisites, repoRoot, startServer } from '../lib/server.mjs';
import { launchFreshContext } from '../lib/browser.mjs';
import { eventually, waitForAppDb } from '../lib/app.mjs';
import { median, ms, writeArticles } from './lib.mjs';

const ARTICLES = 10000;
const SECTIONS = 8;
const DIFFERENCES = 1000;
const KEY = 'kistenwart.inventur';
const arg = (name, fallback) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const ROUNDS = arg('--rounds', 3);
const KEYS = arg('--keys', 24);
const UNITS = ['m', 'Platte', 'Stange', 'Paket', 'Stück', 'kg', 'Rolle', 'Paar'];

// Stock and unit of article i as writeArticles makes them.
const stockOf = (i) => (i * 37) % 250;
const unitOf = (i) => UNITS[(i - 1) % SECTIONS];
const number = (i) => `A-${String(i).padStart(5, '0')}`;
// A CSS lookup: a label lookup walks the accessible names of all 10,000 fields.
const countField = (page, i) => page.locator(`input[aria-label="Gezählt: ${number(i)}"]`);

async function storeBundle() {
  const bundle = await rolldown({
    input: path.join(repoRoot, 'store/index.ts'),
    platform: 'browser',
    logLevel: 'silent',
    resolve: { alias: { '@': repoRoot } },
  });
  const { output } = await bundle.generate({ format: 'iife', name: '__kbStore' });
  await bundle.close();
  return output[0].code;
}

// Runs in the page: the current stocks of the given articles.
async function stocksOf(ids) {
  const db = await new Promise((res, rej) => {
    const r = indexedDB.open('kistenwart');
    r.onsuccess = () => res(r.result);
    r.onerror = () => rej(r.error);
  });
  const store = db.transaction('articles').objectStore('articles');
  const out = await Promise.all(
    ids.map((id) => new Promise((res, rej) => {
      const r = store.get(id);
      r.onsuccess = () => res(r.result.menge);
      r.onerror = () => rej(r.error);
    })),
  );
  db.close();
  return out;
}

// The articles of one round: every tenth, shifted by the round, so each round
// books articles no earlier round has touched.
const roundIds = (round) => Array.from({ length: DIFFERENCES }, (_, k) => k * 10 + 1 + round);

async function bareBookings(page, url, code, ids, route = '/impressum') {
  await page.goto(url(route));
  if (route === '/inventur') await countField(page, 1).waitFor({ timeout: 120000 });
  await page.addScriptTag({ content: code });
  return page.evaluate(async (ids) => {
    const t0 = performance.now();
    for (const id of ids) await window.__kbStore.bookMovement(id, 1, 'inventur', 'Inventur');
    return performance.now() - t0;
  }, ids);
}

async function finishOnPage(page, url, ids) {
  const stocks = await page.evaluate(stocksOf, ids);
  const counts = Object.fromEntries(ids.map((id, k) => [String(id), String(stocks[k] + 1)]));
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [KEY, JSON.stringify({ startedAt: new Date().toISOString(), counts })]);
  const t0 = Date.now();
  await page.goto(url('/inventur'));
  await countField(page, 1).waitFor({ timeout: 120000 });
  const load = Date.now() - t0;
  const r = await page.evaluate(
    () =>
      new Promise((resolve) => {
        const button = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Abschließen');
        let confirmed = 0;
        window.confirm = () => {
          confirmed = performance.now();
          return true;
        };
        const obs = new MutationObserver(() => {
          if (![...document.querySelectorAll('h1')].some((h) => h.textContent === 'Inventur')) return;
          obs.disconnect();
          const shown = performance.now();
          requestAnimationFrame(() => {
            const ch = new MessageChannel();
            ch.port1.onmessage = () => resolve({ clicked, confirmed, shown, painted: performance.now() });
            ch.port2.postMessage(0);
          });
        });
        obs.observe(document.querySelector('main'), { childList: true, subtree: true });
        const clicked = performance.now();
        button.click();
      }),
  );
  const after = await page.evaluate(stocksOf, ids);
  assert.deepEqual(after, stocks.map((s) => s + 1), 'the finish did not set every counted stock');
  return { load, total: r.painted - r.clicked, bookings: r.painted - r.confirmed };
}

// The status a count of `text` shows for article i.
function statusText(i, text) {
  const diff = Number(text) - stockOf(i);
  return diff === 0 ? '✓ stimmt' : `${diff > 0 ? '+' : ''}${diff} ${unitOf(i)}`;
}

async function keystrokes(page, url) {
  await page.evaluate(([key, value]) => localStorage.setItem(key, value), [KEY, JSON.stringify({ startedAt: new Date().toISOString(), counts: {} })]);
  const t0 = Date.now();
  await page.goto(url('/inventur'));
  await countField(page, 1).waitFor({ timeout: 120000 });
  const load = Date.now() - t0;
  await page.evaluate(() => {
    window.__kbProgress = [...document.querySelectorAll('main span')].find((s) => / gezählt \(/.test(s.textContent));
  });
  const samples = [];
  let counted = 0;
  for (let k = 0; k < KEYS; k++) {
    // Fields spread over all sections and down each table: scroll there, take an
    // empty field in view.
    const label = await page.evaluate(
      async ({ section, depth }) => {
        const heading = document.querySelectorAll('main h2')[section];
        heading.scrollIntoView();
        window.scrollBy(0, depth);
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const inView = [...heading.closest('.card').querySelectorAll('input[aria-label^="Gezählt: "]')].filter((el) => {
          const r = el.getBoundingClientRect();
          return r.top > 0 && r.bottom < innerHeight && el.value === '';
        });
        return inView[inView.length >> 1].getAttribute('aria-label');
      },
      { section: k % SECTIONS, depth: 200 + Math.floor(k / SECTIONS) * 20000 },
    );
    const i = Number(label.slice(label.indexOf('A-') + 2));
    const field = countField(page, i);
    await field.focus();
    for (const text of ['7', '75']) {
      if (text.length === 1) counted++;
      const pct = Math.round((counted * 100) / ARTICLES);
      const expected = { status: statusText(i, text), progress: `${counted} / ${ARTICLES} gezählt (${pct} %)` };
      await page.evaluate(
        ({ label, expected }) => {
          const input = document.querySelector(`input[aria-label="${label}"]`);
          const cell = input.closest('tr').cells[3];
          const progress = window.__kbProgress;
          window.__kbKey = new Promise((resolve) => {
            let t0 = 0;
            addEventListener('keydown', () => (t0 = performance.now()), { capture: true, once: true });
            const check = () => {
              if (cell.textContent !== expected.status || progress.textContent !== expected.progress) return;
              obs.disconnect();
              const dom = performance.now();
              requestAnimationFrame(() => {
                const ch = new MessageChannel();
                ch.port1.onmessage = () => resolve({ dom: dom - t0, painted: performance.now() - t0 });
                ch.port2.postMessage(0);
              });
            };
            const obs = new MutationObserver(check);
            obs.observe(document.querySelector('main'), { characterData: true, childList: true, subtree: true });
          });
        },
        { label: `Gezählt: ${number(i)}`, expected },
      );
      await page.keyboard.press(text.at(-1));
      samples.push({ ...(await page.evaluate(() => window.__kbKey)), first: text.length === 1 });
    }
  }
  return { load, samples };
}

async function main() {
  const problems = missingPrerequisites();
  if (problems.length) {
    for (const p of problems) console.log(`error: ${p}`);
    return 1;
  }
  const code = await storeBundle();
  const server = await startServer();
  const env = await launchFreshContext();
  const url = (p) => server.base + p;
  try {
    const page = env.context.pages()[0] ?? (await env.context.newPage());
    page.setDefaultTimeout(120000);
    page.on('crash', () => console.log('error: the page crashed'));
    page.on('pageerror', (err) => console.log(`pageerror: ${err.message}`));
    await page.goto(url('/inventur'));
    await waitForAppDb(page);
    let t = Date.now();
    await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
    console.log(`data: ${ARTICLES} articles in ${SECTIONS} sections written in ${Date.now() - t} ms`);

    t = Date.now();
    const keys = await keystrokes(page, url);
    console.log(`keystrokes measured in ${Date.now() - t} ms`);

    // Rounds alternate, so both sides see the journal grow the same way.
    const bare = [];
    const finishes = [];
    for (let round = 0; round < ROUNDS; round++) {
      bare.push(await bareBookings(page, url, code, roundIds(2 * round)));
      finishes.push(await finishOnPage(page, url, roundIds(2 * round + 1)));
    }
    // For comparison: the same bookings while the count view's queries listen
    // (a separate copy of the store still wakes the page's queries).
    const LISTENED = 200;
    await page.evaluate(([key, value]) => localStorage.setItem(key, value), [KEY, JSON.stringify({ startedAt: new Date().toISOString(), counts: {} })]);
    const listened = await bareBookings(page, url, code, roundIds(2 * ROUNDS).slice(0, LISTENED), '/inventur');
    const bareMs = median(bare);
    const finishMs = median(finishes.map((f) => f.total));
    const bookingsMs = median(finishes.map((f) => f.bookings));
    const ratio = finishMs / bareMs;

    const painted = keys.samples.map((s) => s.painted);
    const keyPainted = median(painted);
    console.log('');
    console.log(`count view, ${ARTICLES} articles in ${SECTIONS} sections (opened in ${keys.load} ms), ${keys.samples.length} keystrokes:`);
    console.log(`  keystroke → row status + progress in DOM   median ${ms(median(keys.samples.map((s) => s.dom)))}`);
    console.log(`  keystroke → row status + progress painted  median ${ms(keyPainted)}   target ≤ 50 ms   ${keyPainted <= 50 ? 'met' : 'MISSED'}   (slowest ${ms(Math.max(...painted))})`);
    console.log(`finish with ${DIFFERENCES} differences, median of ${ROUNDS} rounds:`);
    console.log(`  ${DIFFERENCES} bookMovement calls, no page listening   ${ms(bareMs)}`);
    console.log(`  finish on the open stocktaking page          ${ms(finishMs)}   (confirm → start view painted ${ms(bookingsMs)}; page opened in ${median(finishes.map((f) => f.load))} ms)`);
    console.log(`  ratio                                        ${ratio.toFixed(2)}×   target ≤ 2×   ${ratio <= 2 ? 'met' : 'MISSED'}`);
    console.log(`  per booking: bare ${ms(bareMs / DIFFERENCES)}, finish ${ms(finishMs / DIFFERENCES)}, with the count view listening ${ms(listened / LISTENED)} (${LISTENED} calls)`);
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
