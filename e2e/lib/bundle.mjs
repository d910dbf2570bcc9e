// Bundles e2e/lib/filesEntry.ts (the file operations from the app's own
// sources, with their own copy of the database library) into one script for
// page.addScriptTag. Writes through it wake the app's live queries like its
// own writes do. Tests and benchmarks only; nothing of it ships.
import path from 'node:path';
import { rolldown } from 'rolldown';
import { repoRoot } from './server.mjs';

let cached = null;

export async function filesBundle() {
  if (cached) return cached;
  const bundle = await rolldown({
    input: path.join(repoRoot, 'e2e', 'lib', 'filesEntry.ts'),
    resolve: { alias: { '@': repoRoot } },
    platform: 'browser',
    transform: { define: { 'process.env.NODE_ENV': '"production"' } },
    logLevel: 'silent',
  });
  const { output } = await bundle.generate({ format: 'iife', minify: false });
  await bundle.close();
  cached = output[0].code;
  return cached;
}

// Injects the bundle once into the page; `window.__kbFiles` then holds the operations.
export async function injectFiles(page) {
  if (await page.evaluate(() => !!window.__kbFiles)) return;
  await page.addScriptTag({ content: await filesBundle() });
}
