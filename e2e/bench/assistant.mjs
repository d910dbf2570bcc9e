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
import { median, ms, writeArticles } from './lib.mjs';

const ARTICLES = 10000;
const SECTIONS = 8;
const MOVEMENTS = 200000;
const TARGET = 1.5;
const argRounds = process.argv.indexOf('--rounds');
const ROUNDS = argRounds > 0 ? Number(process.argv[argRounds + 1]) : 5;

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
    const { output } = await bundle.generate({ format: 'iife', codeSplitting: false, minify: true });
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
      return req(index.getAll(IDBKeyRange.lowerBound(new Date(Date.now() - r.sinceMs), r.open)));
    }),
  );
  return performance.now() - t0;
}

const DAY = 86400000;
const JOURNAL_DAYS = 730;

// Runs in the page: `count` movements spread over the last `days` days (before
// today), two withdrawals to one receipt, on articles 1..articles.
async function writeJournal({ count, articles, days }) {
  const db = await new Promise((res, rej) => {
    const r = indexedDB.open('kistenwart');
    r.onsuccess = () => res(r.result);
    r.onerror = () => rej(r.error);
  });
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const span = days * 86400000;
  const chunk = 20000;
  for (let done = 0; done < count; done += chunk) {
    const tx = db.transaction('movements', 'readwrite');
    const store = tx.objectStore('movements');
    for (let k = done; k < Math.min(done + chunk, count); k++) {
      const articleId = ((k * 7) % articles) + 1;
      const delta = k % 3 ? -((k % 9) + 1) : (k % 13) + 1;
      store.put({
        id: k + 1,
        articleId,
        label: `A-${String(articleId).padStart(5, '0')} · Artikel`,
        einheit: 'Stück',
        delta,
        neuerBestand: 100,
        typ: delta < 0 ? 'entnahme' : 'zugang',
        notiz: '',
        von: '',
        createdAt: new Date(midnight.getTime() - 1 - ((k * 2654435761) % span)),
      });
    }
    await new Promise((res, rej) => {
      tx.oncomplete = res;
      tx.onerror = () => rej(tx.error);
    });
  }
  db.close();
}

const WHOLE = (store) => ({ store });
const ARTICLE_READ = [WHOLE('sections'), WHOLE('articles')];

// Each operation with the tables it reads: `bare` reads them whole (the
// movements of the reorder window for the suggestions); `own`, where given,
// is the narrower range the operation really reads.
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
    own: [WHOLE('articles'), { store: 'movements', index: 'createdAt', sinceMs: 180 * DAY }],
  },
  { label: 'buildSystemPrompt', op: 'buildSystemPrompt', args: {}, bare: ARTICLE_READ },
];

// Runs every operation and its reads in turn, round after round, so that a
// change of the machine's load falls on all of them alike. Two uncounted
// rounds first: the database connection and the caches warm up.
async function measure(page, rounds) {
  const samples = OPERATIONS.map(() => ({ run: [], bare: [], own: [], size: 0 }));
  for (let round = -2; round < rounds; round++) {
    for (const [i, o] of OPERATIONS.entries()) {
      const run = await page.evaluate(timeOperation, { op: o.op, args: o.args });
      const bare = await page.evaluate(timeBareRead, o.bare);
      const own = o.own ? await page.evaluate(timeBareRead, o.own) : null;
      if (round < 0) continue;
      samples[i].run.push(run.ms);
      samples[i].bare.push(bare);
      if (own !== null) samples[i].own.push(own);
      samples[i].size = run.size;
    }
  }
  return samples;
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
    page.on('crash', () => console.log('error: the page crashed'));
    await page.goto(url('/dashboard'));
    await waitForAppDb(page);
    t = Date.now();
    await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
    await page.evaluate(writeJournal, { count: MOVEMENTS, articles: ARTICLES, days: JOURNAL_DAYS });
    console.log(`data: ${ARTICLES} articles in ${SECTIONS} sections, ${MOVEMENTS} movements over ${JOURNAL_DAYS} days written in ${Date.now() - t} ms`);
    // A page without live queries of its own, so nothing else reads meanwhile.
    await page.goto(url('/ki'));
    await page.addScriptTag({ content: code });

    const samples = await measure(page, ROUNDS);
    console.log('');
    console.log(`median of ${ROUNDS} rounds (after 2 warm-up rounds), in headless chromium:`);
    for (const [i, o] of OPERATIONS.entries()) {
      const run = median(samples[i].run);
      const bare = median(samples[i].bare);
      const ratio = run / bare;
      let line = `  ${o.label.padEnd(26)} ${ms(run).padStart(10)}   bare read of its tables ${ms(bare).padStart(10)}   ${ratio.toFixed(2)}×   target ≤ ${TARGET}×   ${ratio <= TARGET ? 'met' : 'MISSED'}`;
      if (o.own) {
        const own = median(samples[i].own);
        line += `   (bare read of what it reads: ${ms(own)}, ${(run / own).toFixed(2)}×)`;
      }
      console.log(`${line}   [${samples[i].size} characters]`);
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
