import { startServer } from "../lib/server.mjs";
import { launchFreshContext } from "../lib/browser.mjs";
import { waitForAppDb } from "../lib/app.mjs";
import { installPageHelpers, storeBundle, writeArticles, writeMovements } from "./lib.mjs";
import { writeFileSync } from "node:fs";
const bin = process.argv[2];
const server = await startServer({ bin });
const env = await launchFreshContext();
const url = (p) => server.base + p;
await env.context.addInitScript(installPageHelpers, "kistenwart");
const page = env.context.pages()[0] ?? (await env.context.newPage());
page.setDefaultTimeout(120000);
await page.goto(url("/dashboard"));
await waitForAppDb(page);
await page.goto(url("/impressum"));
await page.evaluate(writeArticles, { articles: 10000, sections: 8 });
await page.evaluate(writeMovements, { firstId: 1, count: 20000, today: 50, articles: 10000 });
const code = await storeBundle();
const cdp = await env.context.newCDPSession(page);
await cdp.send("Profiler.enable");
async function profile(name, fn) {
  await cdp.send("Profiler.start");
  const t = Date.now();
  await fn();
  const el = Date.now() - t;
  const { profile } = await cdp.send("Profiler.stop");
  // self time per function
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const dt = profile.timeDeltas;
  for (let i = 0; i < profile.samples.length; i++) {
    const n = byId.get(profile.samples[i]);
    const cf = n.callFrame;
    const k = `${cf.functionName || "(anon)"} ${cf.url.split("/").pop()}:${cf.lineNumber}:${cf.columnNumber}`;
    self.set(k, (self.get(k) ?? 0) + (dt[i] ?? 0) / 1000);
  }
  const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, 25);
  console.log(`--- ${name}: ${el} ms`);
  for (const [k, v] of top) console.log(`${v.toFixed(1).padStart(8)} ms  ${k}`);
}
await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
for (const route of (process.argv[3] ?? "/dashboard,/impressum").split(",")) {
  await page.goto(url(route));
  await page.waitForTimeout(1500);
  await page.addScriptTag({ content: code });
  await cdp.send("Profiler.start");
  await page.evaluate(async () => {
    for (let i = 0; i < 100; i++) await window.__kbStore.bookMovement(((i * 7919) % 10000) + 1, 1, "zugang", "B");
  });
  const { profile } = await cdp.send("Profiler.stop");
  const byId = new Map(profile.nodes.map((x) => [x.id, x]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id);
  const byUrl = new Map();
  const inclusive = new Map();
  for (let i = 0; i < profile.samples.length; i++) {
    const dt = (profile.timeDeltas[i] ?? 0) / 1000;
    const cf = byId.get(profile.samples[i]).callFrame;
    const u = cf.url.split("/").pop() || cf.functionName;
    byUrl.set(u, (byUrl.get(u) ?? 0) + dt);
    // inclusive per function (dedupe per stack)
    const seen = new Set();
    for (let id = profile.samples[i]; id !== undefined; id = parent.get(id)) {
      const f = byId.get(id).callFrame;
      const k = `${f.functionName || "(anon)"} ${f.url.split("/").pop()}:${f.columnNumber}`;
      if (seen.has(k)) continue;
      seen.add(k);
      inclusive.set(k, (inclusive.get(k) ?? 0) + dt);
    }
  }
  console.log(`--- ${route} self by script`);
  for (const [k, v] of [...byUrl].sort((a, b) => b[1] - a[1]).slice(0, 10)) console.log(`${v.toFixed(1).padStart(8)} ms  ${k}`);
  console.log(`--- ${route} inclusive`);
  for (const [k, v] of [...inclusive].sort((a, b) => b[1] - a[1]).slice(0, 40)) console.log(`${v.toFixed(1).padStart(8)} ms  ${k}`);
}
await env.close();
await server.stop();
process.exit(0);
