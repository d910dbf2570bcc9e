#!/usr/bin/env node
// Scale benchmark in headless chromium against the test HTTP adapter, at
// 10,000 articles and 200,000 movements over two years:
//  1. sequential bookings through the store with no page listening, with
//     "/dashboard" open and with "/artikel" open, beside the raw IndexedDB work
//     of one booking (get + put + add), with the pages' whole-table article
//     reads (getAll) counted per booking;
//  2. "Buchen" in the booking dialog → the new stock painted in the open list;
//  3. "/artikel" opened: navigation start → all rows counted and painted, and
//     the page's JS heap after a collection;
//  4. the purchasing page's first computation painted, beside the raw reads
//     of what it needs (all articles, the movements of the 60-day window).
// With `--before <adapter binary>` the same rounds run interleaved against
// that build too, each build on its own origin (and so its own database).
// Prints medians with min and max; it asserts nothing.
// Usage: node e2e/bench/scale.mjs [--rounds N] [--bookings N] [--before BIN] [--small]
import { missingPrerequisites, serverBinary, startServer } from "../lib/server.mjs";
import { launchFreshContext } from "../lib/browser.mjs";
import { SEARCH_PLACEHOLDER, waitForAppDb } from "../lib/app.mjs";
import { installPageHelpers, median, ms, numberArg, report, size, storeBundle, writeArticles, writeMovements } from "./lib.mjs";

const ARTICLES = size(10000, 500);
const SECTIONS = 8;
const MOVEMENTS = size(200000, 5000);
const ROUNDS = numberArg("--rounds", 3);
const BOOKINGS = numberArg("--bookings", size(1000, 30));
const CLICKS = numberArg("--clicks", size(15, 3));
const beforeIndex = process.argv.indexOf("--before");
const BEFORE = beforeIndex > 0 ? process.argv[beforeIndex + 1] : null;

// Init script: counts whole-table reads of `articles` (getAll without a
// range) and the time until each delivered, as window.__kbArticleReads; and
// per route, records when the route's first content was shown and painted.
function watchPages({ articles }) {
  const reads = { n: 0, ms: 0 };
  window.__kbArticleReads = reads;
  const getAll = IDBObjectStore.prototype.getAll;
  IDBObjectStore.prototype.getAll = function (...args) {
    const request = getAll.apply(this, args);
    // Newer engines take an options object { query, count, direction }.
    const q = args[0];
    const whole = q == null || (typeof q === "object" && !(q instanceof IDBKeyRange) && q.query == null);
    if (this.name === "articles" && whole) {
      const t0 = performance.now();
      reads.n++;
      request.addEventListener("success", () => (reads.ms += performance.now() - t0));
    }
    return request;
  };
  const text = () => document.querySelector("main")?.textContent ?? "";
  if (location.pathname === "/artikel") {
    window.__kbBench.whenShown("__kbShown", () => text().includes(`${articles} von ${articles} Artikeln`));
  } else if (location.pathname === "/einkauf") {
    window.__kbBench.whenShown("__kbShown", () => /Position\(en\) ausgewählt|Nichts zu bestellen/.test(text()));
  } else if (location.pathname === "/dashboard") {
    window.__kbBench.whenShown("__kbShown", () => text().includes("Bewegungen heute"));
  }
}

async function open(page, url, route) {
  await page.goto(url(route));
  if (route !== "/impressum") await page.waitForFunction(() => window.__kbShown, null, { timeout: 120000, polling: 50 });
  return page.evaluate(() => window.__kbShown ?? null);
}

// Runs in the page: `count` bookings one after another through the store, up
// to the frame after the last; the page's whole-table article reads meanwhile.
async function storeBookings({ count, articles, seed }) {
  const store = window.__kbStore;
  const pick = (i) => (((i + seed) * 7919) % articles) + 1;
  await store.bookMovement(1, 0, "zugang");
  await new Promise((r) => setTimeout(r, 200));
  const reads0 = { ...window.__kbArticleReads };
  const t = performance.now();
  for (let i = 0; i < count; i++) await store.bookMovement(pick(i), i % 2 ? -1 : 1, i % 2 ? "entnahme" : "zugang", "Bench");
  const total = await new Promise((r) => window.__kbBench.afterPaint((p) => r(p - t)));
  const reads = window.__kbArticleReads;
  return { each: total / count, reads: (reads.n - reads0.n) / count, readMs: (reads.ms - reads0.ms) / count };
}

// Runs in the page: the same IndexedDB work done raw, one transaction each.
async function rawBookings({ count, articles, seed }) {
  const { open, rawBooking } = window.__kbBench;
  const db = await open();
  const pick = (i) => (((i + seed) * 7919) % articles) + 1;
  const t = performance.now();
  for (let i = 0; i < count; i++) await rawBooking(db, pick(i), i % 2 ? -1 : 1);
  db.close();
  return { each: (performance.now() - t) / count, reads: 0, readMs: 0 };
}

async function bookings(page, url, code, route, seed) {
  await page.bringToFront();
  await open(page, url, route ?? "/impressum");
  await page.addScriptTag({ content: code });
  return page.evaluate(route === null ? rawBookings : storeBookings, { count: BOOKINGS, articles: ARTICLES, seed });
}

// "Zugang buchen" on the first row, quantity 1, then the time from the click on
// "Buchen" to the row's stock cell showing the new figure, painted.
async function bookingToPainted(page, url) {
  await page.bringToFront();
  await open(page, url, "/artikel");
  const out = [];
  for (let i = 0; i < CLICKS; i++) {
    const row = page.getByRole("row").filter({ has: page.getByText("A-00001", { exact: true }) });
    await row.getByRole("button", { name: "Zugang buchen", exact: true }).click();
    await page.locator("#buchung-menge").fill("1");
    await page.evaluate(() => {
      const cell = [...document.querySelectorAll("tbody tr")]
        .find((tr) => tr.textContent.includes("A-00001"))
        .querySelectorAll("td")[4];
      const before = cell.textContent;
      window.__kbPainted = new Promise((resolve) => {
        let t0 = 0;
        addEventListener("click", () => (t0 = performance.now()), { capture: true, once: true });
        const obs = new MutationObserver(() => {
          if (cell.textContent === before) return;
          obs.disconnect();
          window.__kbBench.afterPaint((p) => resolve(p - t0));
        });
        obs.observe(cell, { characterData: true, childList: true, subtree: true });
      });
    });
    await page.getByRole("button", { name: "Buchen", exact: true }).click();
    out.push(await page.evaluate(() => window.__kbPainted));
    await page.getByPlaceholder(SEARCH_PLACEHOLDER, { exact: true }).waitFor();
  }
  return median(out);
}

async function articlesOpened(page, url, cdp) {
  await page.bringToFront();
  const shown = await open(page, url, "/artikel");
  await cdp.send("HeapProfiler.collectGarbage");
  const { usedSize } = await cdp.send("Runtime.getHeapUsage");
  return { painted: shown.painted, heapMB: usedSize / 1048576 };
}

// Runs in the page: the purchasing computation's two reads done raw.
async function rawPurchasingReads(windowMs) {
  const { req, open } = window.__kbBench;
  const db = await open();
  const t0 = performance.now();
  const tx = db.transaction(["movements", "articles"], "readonly");
  const range = IDBKeyRange.lowerBound(new Date(Date.now() - windowMs), true);
  await Promise.all([req(tx.objectStore("movements").index("createdAt").getAll(range)), req(tx.objectStore("articles").getAll())]);
  const t = performance.now() - t0;
  db.close();
  return t;
}

async function purchasing(page, url) {
  await page.bringToFront();
  const shown = await open(page, url, "/einkauf");
  const raw = await page.evaluate(rawPurchasingReads, 60 * 86400000);
  return { painted: shown.painted, raw };
}

const stats = (xs) => `median ${ms(median(xs))}  (min ${ms(Math.min(...xs))}, max ${ms(Math.max(...xs))})`;

async function main() {
  const problems = missingPrerequisites();
  if (BEFORE && !BEFORE.includes("/")) problems.push("--before needs the path of an adapter binary");
  if (problems.length) {
    for (const p of problems) console.log(`error: ${p}`);
    return 1;
  }
  const builds = [{ name: "after", bin: serverBinary() }];
  if (BEFORE) builds.unshift({ name: "before", bin: BEFORE });
  const env = await launchFreshContext();
  try {
    await env.context.addInitScript(installPageHelpers, "kistenwart");
    await env.context.addInitScript(watchPages, { articles: ARTICLES });
    const code = await storeBundle();
    for (const b of builds) {
      b.server = await startServer({ bin: b.bin });
      b.url = (p) => b.server.base + p;
      b.page = await env.context.newPage();
      b.page.setDefaultTimeout(120000);
      b.page.on("crash", () => console.log(`error: the page of ${b.name} crashed`));
      b.cdp = await env.context.newCDPSession(b.page);
      await b.page.goto(b.url("/dashboard"));
      await waitForAppDb(b.page);
      await b.page.goto(b.url("/impressum"));
      const t = Date.now();
      await b.page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
      await b.page.evaluate(writeMovements, { firstId: 1, count: MOVEMENTS, today: 50, articles: ARTICLES });
      console.log(`${b.name}: ${ARTICLES} articles, ${MOVEMENTS + 50} movements written in ${Date.now() - t} ms`);
      b.runs = { none: [], dashboard: [], artikel: [], raw: [], painted: [], open: [], heap: [], purchasing: [], purchasingRaw: [] };
    }
    for (let round = 0; round < ROUNDS; round++) {
      for (const b of builds) {
        const seed = round * 101;
        const { page, url, runs } = b;
        runs.none.push(await bookings(page, url, code, "/impressum", seed));
        runs.dashboard.push(await bookings(page, url, code, "/dashboard", seed));
        runs.artikel.push(await bookings(page, url, code, "/artikel", seed));
        runs.raw.push(await bookings(page, url, code, null, seed));
        runs.painted.push(await bookingToPainted(page, url));
        const opened = await articlesOpened(page, url, b.cdp);
        runs.open.push(opened.painted);
        runs.heap.push(opened.heapMB);
        const p = await purchasing(page, url);
        runs.purchasing.push(p.painted);
        runs.purchasingRaw.push(p.raw);
        console.log(`${b.name} round ${round + 1}: none ${ms(runs.none.at(-1).each)}, dashboard ${ms(runs.dashboard.at(-1).each)}, artikel ${ms(runs.artikel.at(-1).each)}, raw ${ms(runs.raw.at(-1).each)} per booking; painted ${ms(runs.painted.at(-1))}; open ${ms(opened.painted)}; purchasing ${ms(p.painted)} / raw ${ms(p.raw)}`);
      }
    }
    const lines = [];
    for (const { name, runs } of builds) {
      const each = (k) => runs[k].map((r) => r.each);
      const none = median(each("none"));
      const times = (k) => `${(median(each(k)) / none).toFixed(1)}× none`;
      const reads = (k) => `${median(runs[k].map((r) => r.reads)).toFixed(2)} article getAll/booking, ${ms(median(runs[k].map((r) => r.readMs)))} each booking in them`;
      lines.push(
        `${name}: ${ARTICLES} articles, ${MOVEMENTS + 50} movements, ${ROUNDS} interleaved rounds`,
        `  ${BOOKINGS} bookings, per booking:`,
        `    no page listening     ${stats(each("none"))}`,
        `    "/dashboard" open     ${stats(each("dashboard"))}   ${times("dashboard")}   target ≤ 2×   (${reads("dashboard")})`,
        `    "/artikel" open       ${stats(each("artikel"))}   ${times("artikel")}   target ≤ 2×   (${reads("artikel")})`,
        `    raw get+put+add       ${stats(each("raw"))}`,
        `  "Buchen" → new stock painted in the list (${CLICKS} per round)   ${stats(runs.painted)}   target ≤ 50 ms`,
        `  "/artikel" opened → all rows counted, painted   ${stats(runs.open)}`,
        `  JS heap with "/artikel" open   median ${median(runs.heap).toFixed(1)} MB`,
        `  purchasing first computation painted   ${stats(runs.purchasing)}`,
        `  its raw reads (articles + 60-day movements)   ${stats(runs.purchasingRaw)}   ratio ${(median(runs.purchasing) / median(runs.purchasingRaw)).toFixed(2)}×   target ≤ 1.5×`,
      );
    }
    report(lines);
    return 0;
  } finally {
    await env.close();
    for (const b of builds) await b.server?.stop();
  }
}

main().then(
  (code) => process.exit(code),
  (err) => {
    console.log(`error: ${err?.stack ?? err}`);
    process.exit(1);
  },
);
