// Bundles the app's own modules into one script for page.addScriptTag: the
// file operations of e2e/lib/filesEntry.ts (with their own copy of the database
// library; writes through it wake the app's live queries like its own writes
// do), and whatever a benchmark drives. Tests and benchmarks only; nothing of
// it ships.
import path from "node:path";
import { rolldown } from "rolldown";
import { repoRoot } from "./server.mjs";

const VIRTUAL = "\0kb-entry.ts";

// input: a module file; or source: the entry's own code (imports may use "@/").
// name: the global an entry with exports is assigned to.
export async function bundleForPage({ input, source, name, minify = false }) {
  const bundle = await rolldown({
    input: input ?? VIRTUAL,
    resolve: { alias: { "@": repoRoot } },
    platform: "browser",
    transform: { define: { "process.env.NODE_ENV": '"production"' } },
    plugins: source === undefined ? [] : [
      {
        name: "kb-entry",
        resolveId: (id) => (id === VIRTUAL ? id : null),
        load: (id) => (id === VIRTUAL ? source : null),
      },
    ],
    logLevel: "silent",
  });
  const { output } = await bundle.generate({ format: "iife", name, codeSplitting: false, minify });
  await bundle.close();
  return output[0].code;
}

let cached = null;

export async function filesBundle() {
  cached ??= await bundleForPage({ input: path.join(repoRoot, "e2e", "lib", "filesEntry.ts") });
  return cached;
}

// Injects the bundle once into the page; `window.__kbFiles` then holds the operations.
export async function injectFiles(page) {
  if (await page.evaluate(() => !!window.__kbFiles)) return;
  await page.addScriptTag({ content: await filesBundle() });
}
