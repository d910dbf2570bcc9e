#!/usr/bin/env node
// Runs every e2e/*.e2e.mjs in headless chromium against the test HTTP adapter.
// Each test gets a fresh browser profile. Optional arguments filter tests by
// a substring of their file or test name. Last line: "N passed, N failed[, N skipped]".
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { missingPrerequisites, startServer, exportDir, repoRoot } from './lib/server.mjs';
import { launchFreshContext } from './lib/browser.mjs';
import { registeredTests, setCurrentFile } from './lib/harness.mjs';

const e2eDir = path.join(repoRoot, 'e2e');
const filters = process.argv.slice(2);

function summary(passed, failed, skipped) {
  return `${passed} passed, ${failed} failed` + (skipped ? `, ${skipped} skipped` : '');
}

function attachDiagnostics(context, log) {
  const watch = (page) => {
    page.on('pageerror', (err) => log.push(`pageerror ${page.url()}: ${err.message}`));
    page.on('console', (msg) => {
      if (msg.type() === 'error') log.push(`console.error ${page.url()}: ${msg.text()}`);
    });
  };
  context.pages().forEach(watch);
  context.on('page', watch);
}

async function withTimeout(promise, ms) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out after ${ms} ms`)), ms);
  });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}

// A stale adapter embeds an older export than the one on disk; say so, since
// the tests would then check yesterday's pages.
async function warnIfStale(base) {
  try {
    const served = Buffer.from(await (await fetch(base + '/dashboard.html')).arrayBuffer());
    const onDisk = readFileSync(path.join(exportDir, 'dashboard.html'));
    if (!served.equals(onDisk)) {
      console.log('warning: the adapter serves a different dashboard.html than .next-export/ holds — rebuild the adapter after `next build`');
    }
  } catch (err) {
    console.log(`warning: could not compare the served export with .next-export/: ${err.message}`);
  }
}

async function main() {
  const problems = missingPrerequisites();
  if (problems.length) {
    for (const p of problems) console.log(`error: ${p}`);
    console.log(summary(0, 1, 0));
    return 1;
  }

  const files = readdirSync(e2eDir).filter((f) => f.endsWith('.e2e.mjs')).sort();
  for (const f of files) {
    setCurrentFile(f);
    await import(pathToFileURL(path.join(e2eDir, f)).href);
  }
  const tests = registeredTests().filter(
    (t) => !filters.length || filters.some((s) => t.name.includes(s) || t.file.includes(s)),
  );

  let server;
  try {
    server = await startServer();
  } catch (err) {
    console.log(`error: ${err.message}`);
    console.log(summary(0, 1, 0));
    return 1;
  }
  const stop = async () => server && (await server.stop());
  for (const sig of ['SIGINT', 'SIGTERM']) {
    process.once(sig, async () => {
      await stop();
      process.exit(1);
    });
  }
  console.log(`adapter ${server.base}`);
  await warnIfStale(server.base);

  let passed = 0;
  let failed = 0;
  let skipped = 0;
  const started = Date.now();
  try {
    for (const t of tests) {
      const label = `${t.file} › ${t.name}`;
      if (t.skip) {
        skipped++;
        console.log(`skip ${label} — ${t.skip}`);
        continue;
      }
      const t0 = Date.now();
      const log = [];
      let env;
      try {
        const extraArgs = typeof t.chromiumArgs === 'function' ? await t.chromiumArgs() : t.chromiumArgs;
        env = await launchFreshContext({ extraArgs });
        env.context.setDefaultTimeout(10000);
        attachDiagnostics(env.context, log);
        const page = env.context.pages()[0] ?? (await env.context.newPage());
        const url = (p) => server.base + p;
        await withTimeout(t.fn({ page, context: env.context, base: server.base, url }), t.timeout);
        passed++;
        console.log(`ok   ${label} (${Date.now() - t0} ms)`);
      } catch (err) {
        failed++;
        console.log(`FAIL ${label} (${Date.now() - t0} ms)`);
        console.log(String(err?.stack ?? err).replace(/^/gm, '     '));
        if (log.length) console.log(log.slice(-20).join('\n').replace(/^/gm, '     | '));
      } finally {
        await env?.close();
      }
    }
  } finally {
    await stop();
  }
  console.log(`browser tests took ${((Date.now() - started) / 1000).toFixed(1)} s`);
  console.log(summary(passed, failed, skipped));
  return failed ? 1 : 0;
}

main().then(
  (code) => process.exit(code),
  (err) => {
    console.log(`error: ${err?.stack ?? err}`);
    console.log(summary(0, 1, 0));
    process.exit(1);
  },
);
