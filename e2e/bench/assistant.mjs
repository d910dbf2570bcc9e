#!/usr/bin/env node
// Assistant benchmark in headless chromium against the test HTTP adapter: the
// four reading tools and the system prompt at 10,000 articles and 200,000
// movements, each timed beside a bare IndexedDB read of the tables it reads.
// The assistant's own code is bundled for the page and run there on the app's
// database. Prints medians beside the target; it asserts nothing.
// Usage: node e2e/bench/assistant.mjs [--rounds N]
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { rolldown } from 'rolldown';
import { missingPrerequisites, repoRoot, startServer } from '../lib/server.mjs';
import { launchFreshContext } from '../lib/browser.mjs';
import { waitForAppDb } from '../lib/app.mjs';
import { median, ms, writeArticles, writeMovements } from './lib.mjs';

const ARTICLES = 10000;
const SECTIONS = 8;
const MOVEMENTS = 200000;
const TARGET = 1.5;
const argRounds = process.argv.indexOf('--rounds');
const ROUNDS = argRounds > 0 ? Number(process.argv[argRounds + 1]) : 7;

// The assistant as the page would load it, exposed to the benchmark.
async function bundleAssistant() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'kistenbote-bench-'));
  try {
    const entry = path.join(dir, 'entry.ts');
    writeFileSync(
      entry,
      `import { executeAssistantTool, buildSystemPrompt } from ${JSON.stringify(path.join(repoRoot, 'assistant', 'index.ts'))};\n` +
        'window.__kbAssistant = { executeAssistantTool, buildSystemPrompt };\n',
    );
    const bundle = await rolldown({
      input: entry,
      platform: 'browser',
      resolve: { alias: { '@': repoRoot } },
      transform: { define: { 'process.env.NODE_ENV': '"production"' } },
      logLevel: 'silent',
    });
    const { output } = await bundle.generate({ format: 'iife', inlineDynamicImports: true, minify: true });
    await bundle.close();
    return output[0].code;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Runs in the page: one call of the named operation, timed.
async function timeOperation({ op, args }) {
  const a = window.__kbAssistant;
  const t0 = performance.now();
  const out = op === 'buildSystemPrompt' ? await a.buildSystemPrompt() : await a.executeAssistantTool(op, args);
  return { ms: performance.now() - t0, size: out.length };
}

// Runs in the page: the bare reads of the given stores (whole stores, or an
// index range when given) side by side in one read-only transaction.
async function timeBareRead(reads) {
  const req = (r) => new Promise((res, rej) => { r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
  window.__kbBareDb ??= await req(indexedDB.open('kistenwart'));
  const db = window.__kbBareDb;
  const t0 = performance.now();
  const tx = db.transaction([...new Set(reads.map((r) => r.store))], 'readonly');
  await Promise.all(
    reads.map((r) => {
      const store = tx.objectStore(r.store);
      if (!r.index) return req(store.getAll());
      const index = store.index(r.index);
      const range = r.equals !== undefined ? IDBKeyRange.only(r.equals) : IDBKeyRange.lowerBound(new Date(Date.now() - r.sinceMs), r.open);
      return req(r.count ? index.count(range) : index.getAll(range));
    }),
  );
  return performance.now() - t0;
}

const DAY = 86400000;
const WHOLE = (store) => ({ store });
const ARTICLE_READ = [WHOLE('sections'), WHOLE('articles')];

// Each operation with what it must read: `bare` is the tables as the operation
// is described (whole tables); `own` is what this implementation reads, where it reads less.
const OPERATIONS = [
  { label: 'artikel_suchen (all)', op: 'artikel_suchen', args: {}, bare: ARTICLE_READ },
  { label: 'artikel_suchen "typ 9"', op: 'artikel_suchen', args: { suchbegriff: 'typ 9' }, bare: ARTICLE_READ },
  { label: 'artikel_suchen (no hit)', op: 'artikel_suchen', args: { suchbegriff: 'gibt es nicht' }, bare: ARTICLE_READ },
  { label: 'lagerstatus', op: 'lagerstatus', args: {}, bare: ARTICLE_READ },
  {
    label: 'bestellvorschlaege',
    op: 'bestellvorschlaege',
    args: {},
    bare: [WHOLE('articles'), { store: 'movements', index: 'createdAt', sinceMs: 60 * DAY, open: true }],
  },
  {
    label: 'lagerleiter_bericht',
    op: 'lagerleiter_bericht',
    args: {},
    bare: [WHOLE('articles'), WHOLE('movements')],
    own: [WHOLE('articles'), { store: 'movements', index: 'typ', equals: 'entnahme' }, { store: 'movements', index: 'createdAt', sinceMs: 30 * DAY, count: true }],
  },
  { label: 'buildSystemPrompt', op: 'buildSystemPrompt', args: {}, bare: ARTICLE_READ },
];

async function medianOf(page, fn, arg, rounds) {
  const times = [];
  let last;
  // Two uncounted runs: the database connection and the caches warm up first.
  for (let i = -2; i < rounds; i++) {
    last = await page.evaluate(fn, arg);
    if (i >= 0) times.push(typeof last === 'number' ? last : last.ms);
  }
  return { median: median(times), last };
}

async function main() {
  const problems = missingPrerequisites();
  if (problems.length) {
    for (const p of problems) console.log(`error: ${p}`);
    return 1;
  }
  let t = Date.now();
  const code = await bundleAssistant();
  console.log(`assistant bundled for the page in ${Date.now() - t} ms (${(code.length / 1024).toFixed(0)} kB)`);

  const server = await startServer();
  const env = await launchFreshContext();
  const url = (p) => server.base + p;
  try {
    const page = env.context.pages()[0] ?? (await env.context.newPage());
    page.setDefaultTimeout(120000);
    await page.goto(url('/dashboard'));
    await waitForAppDb(page);
    t = Date.now();
    await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
    await page.evaluate(writeMovements, { firstId: 1, count: MOVEMENTS, today: 0, articles: ARTICLES });
    console.log(`data: ${ARTICLES} articles in ${SECTIONS} sections, ${MOVEMENTS} movements written in ${Date.now() - t} ms`);
    // A page without live queries of its own, so nothing else reads meanwhile.
    await page.goto(url('/ki'));
    await page.addScriptTag({ content: code });

    console.log('');
    console.log(`median of ${ROUNDS} runs each (after 2 warm-up runs), in headless chromium:`);
    for (const o of OPERATIONS) {
      const run = await medianOf(page, timeOperation, { op: o.op, args: o.args }, ROUNDS);
      const bare = await medianOf(page, timeBareRead, o.bare, ROUNDS);
      const ratio = run.median / bare.median;
      let line = `  ${o.label.padEnd(26)} ${ms(run.median).padStart(10)}   bare read ${ms(bare.median).padStart(10)}   ${ratio.toFixed(2)}×   target ≤ ${TARGET}×   ${ratio <= TARGET ? 'met' : 'MISSED'}`;
      if (o.own) {
        const own = await medianOf(page, timeBareRead, o.own, ROUNDS);
        line += `   (reads it makes: ${ms(own.median)}, ${(run.median / own.median).toFixed(2)}×)`;
      }
      console.log(`${line}   [${run.last.size} characters]`);
    }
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
