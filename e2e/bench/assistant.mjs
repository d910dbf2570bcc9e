#!/usr/bin/env node
// Assistant benchmark in headless chromium against the test HTTP adapter: the
// four reading tools and the system prompt at 10,000 articles and 200,000
// movements, each timed beside a bare IndexedDB read of the tables it reads.
// The assistant's own code is bundled for the page and run there on the app's
// database. Prints medians beside the target; it asserts nothing.
// Usage: node e2e/bench/assistant.mjs [--rounds N] [--small]
import { bundleForPage } from "../lib/bundle.mjs";
import { median, ms, numberArg, report, runBench, size, writeArticles, writeMovements } from "./lib.mjs";

const ARTICLES = size(10000, 500);
const SECTIONS = 8;
const MOVEMENTS = size(200000, 5000);
const TARGET = 1.5;
const ROUNDS = numberArg("--rounds", 5);

// The assistant as the page would load it, exposed to the benchmark.
const bundleAssistant = () =>
  bundleForPage({
    source: 'import { executeAssistantTool, buildSystemPrompt } from "@/assistant";\nwindow.__kbAssistant = { executeAssistantTool, buildSystemPrompt };\n',
    minify: true,
  });

// Runs in the page: one call of the named operation, timed.
async function timeOperation({ op, args }) {
  const a = window.__kbAssistant;
  const t0 = performance.now();
  const out = op === "buildSystemPrompt" ? await a.buildSystemPrompt() : await a.executeAssistantTool(op, args);
  return { ms: performance.now() - t0, size: out.length };
}

// Runs in the page: the bare reads of the given stores (whole stores, or an
// index range when given) side by side in one read-only transaction.
async function timeBareRead(reads) {
  const { req, open } = window.__kbBench;
  window.__kbBareDb ??= await open();
  const db = window.__kbBareDb;
  const t0 = performance.now();
  const tx = db.transaction([...new Set(reads.map((r) => r.store))], "readonly");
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

const WHOLE = (store) => ({ store });
const ARTICLE_READ = [WHOLE("sections"), WHOLE("articles")];

// Each operation with the tables it reads: `bare` reads them whole (the
// movements of the reorder window for the suggestions); `own`, where given,
// is the narrower range the operation really reads.
const OPERATIONS = [
  { label: "artikel_suchen (all)", op: "artikel_suchen", args: {}, bare: ARTICLE_READ },
  { label: 'artikel_suchen "typ 9"', op: "artikel_suchen", args: { suchbegriff: "typ 9" }, bare: ARTICLE_READ },
  { label: "artikel_suchen (no hit)", op: "artikel_suchen", args: { suchbegriff: "gibt es nicht" }, bare: ARTICLE_READ },
  { label: "lagerstatus", op: "lagerstatus", args: {}, bare: ARTICLE_READ },
  {
    label: "bestellvorschlaege",
    op: "bestellvorschlaege",
    args: {},
    bare: [WHOLE("articles"), { store: "movements", index: "createdAt", sinceMs: 60 * DAY, open: true }],
  },
  {
    label: "lagerleiter_bericht",
    op: "lagerleiter_bericht",
    args: {},
    bare: [WHOLE("articles"), WHOLE("movements")],
    own: [WHOLE("articles"), { store: "movements", index: "createdAt", sinceMs: 180 * DAY }],
  },
  { label: "buildSystemPrompt", op: "buildSystemPrompt", args: {}, bare: ARTICLE_READ },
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

runBench(async ({ page, url, prepared: code }) => {
  const t = Date.now();
  await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
  await page.evaluate(writeMovements, { firstId: 1, count: MOVEMENTS, today: 0, articles: ARTICLES });
  console.log(`data: ${ARTICLES} articles in ${SECTIONS} sections, ${MOVEMENTS} movements over 730 days written in ${Date.now() - t} ms`);
  // A page without live queries of its own, so nothing else reads meanwhile.
  await page.goto(url("/ki"));
  await page.addScriptTag({ content: code });

  const samples = await measure(page, ROUNDS);
  const lines = [`median of ${ROUNDS} rounds (after 2 warm-up rounds), in headless chromium:`];
  for (const [i, o] of OPERATIONS.entries()) {
    const run = median(samples[i].run);
    const bare = median(samples[i].bare);
    const ratio = run / bare;
    let line = `  ${o.label.padEnd(26)} ${ms(run).padStart(10)}   bare read of its tables ${ms(bare).padStart(10)}   ${ratio.toFixed(2)}×   target ≤ ${TARGET}×   ${ratio <= TARGET ? "met" : "MISSED"}`;
    if (o.own) {
      const own = median(samples[i].own);
      line += `   (bare read of what it reads: ${ms(own)}, ${(run / own).toFixed(2)}×)`;
    }
    lines.push(`${line}   [${samples[i].size} characters]`);
  }
  report(lines);
}, {
  prepare: async () => {
    const t = Date.now();
    const code = await bundleAssistant();
    console.log(`assistant bundled for the page in ${Date.now() - t} ms (${(code.length / 1024).toFixed(0)} kB)`);
    return code;
  },
});
