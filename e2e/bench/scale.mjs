#!/usr/bin/env node
// Scale benchmark in headless chromium against the test HTTP adapter, at
// 10,000 articles and 200,000 movements over two years:
//  1. sequential bookings through the store with no page listening, with
//     "/dashboard", "/artikel" or "/einkauf" open, with "/inventur" open on a
//     running stocktake (its count tables shown), and from a second tab while
//     the first shows "/artikel", each against no page; the bookings with no
//     page take turns with the raw IndexedDB work of one booking (get + put +
//     add); the listening page's whole-table article reads (getAll) and its
//     list reads of movements are counted per booking;
//  2. "Buchen" in the booking dialog → the new stock painted in the open list;
//  3. "/artikel" opened: navigation start → all rows counted and painted, and
//     the page's JS heap after a collection;
//  4. the purchasing page's first computation painted, beside the raw reads
//     of what it needs (all articles, the movements of the 60-day window).
// With `--before <adapter binary>` the same rounds run interleaved against
// that build too, each build on its own origin (and so its own database).
// Prints medians with min and max; it asserts nothing.
// A series of bookings stops after --bookings or once it has run --budget
// seconds, whichever comes first, so a page that makes each booking slow costs
// minutes rather than hours; figures are per booking either way.
// Usage: node e2e/bench/scale.mjs [--rounds N] [--bookings N] [--budget S] [--before BIN] [--small]
import { missingPrerequisites, serverBinary, startServer } from "../lib/server.mjs";
import { launchFreshContext } from "../lib/browser.mjs";
import { SEARCH_PLACEHOLDER, waitForAppDb } from "../lib/app.mjs";
import { installPageHelpers, median, ms, numberArg, report, size, storeBundle, writeArticles, writeMovements } from "./lib.mjs";

const ARTICLES = size(10000, 500);
const SECTIONS = 8;
const MOVEMENTS = size(200000, 5000);
const ROUNDS = numberArg("--rounds", 3);
const BOOKINGS = numberArg("--bookings", size(1000, 30));
const BUDGET_MS = numberArg("--budget", size(90, 20)) * 1000;
const CLICKS = numberArg("--clicks", size(15, 3));
const beforeIndex = process.argv.indexOf("--before");
const BEFORE = beforeIndex > 0 ? process.argv[beforeIndex + 1] : null;

// The running stocktake "/inventur" opens on: every tenth article counted.
const STOCKTAKE_KEY = "kistenwart.inventur";
const runningStocktake = () =>
  JSON.stringify({
    startedAt: new Date().toISOString(),
    counts: Object.fromEntries(Array.from({ length: Math.floor(ARTICLES / 10) }, (_, k) => [String(k * 10 + 1), String(k % 50)])),
  });

// Init script: counts whole-table reads of `articles` (getAll without a
// range) and the time until each delivered, as window.__kbArticleReads, and
// the list reads of `movements` (getAll, of the table or an index, with or
// without a range) as window.__kbMovementReads; and per route, records when
// the route's first content was shown and painted.
function watchPages({ articles }) {
  const reads = { n: 0, ms: 0 };
  const movementReads = { n: 0, ms: 0 };
  window.__kbArticleReads = reads;
  window.__kbMovementReads = movementReads;
  const timed = (request, into) => {
    const t0 = performance.now();
    into.n++;
    request.addEventListener("success", () => (into.ms += performance.now() - t0));
  };
  const getAll = IDBObjectStore.prototype.getAll;
  IDBObjectStore.prototype.getAll = function (...args) {
    const request = getAll.apply(this, args);
    // Newer engines take an options object { query, count, direction }.
    const q = args[0];
    const whole = q == null || (typeof q === "object" && !(q instanceof IDBKeyRange) && q.query == null);
    if (this.name === "articles" && whole) timed(request, reads);
    if (this.name === "movements") timed(request, movementReads);
    return request;
  };
  const indexGetAll = IDBIndex.prototype.getAll;
  IDBIndex.prototype.getAll = function (...args) {
    const request = indexGetAll.apply(this, args);
    if (this.objectStore.name === "movements") timed(request, movementReads);
    return request;
  };
  const text = () => document.querySelector("main")?.textContent ?? "";
  if (location.pathname === "/artikel") {
    window.__kbBench.whenShown("__kbShown", () => text().includes(`${articles} von ${articles} Artikeln`));
  } else if (location.pathname === "/einkauf") {
    window.__kbBench.whenShown("__kbShown", () => /Position\(en\) ausgewählt|Nichts zu bestellen/.test(text()));
  } else if (location.pathname === "/dashboard") {
    window.__kbBench.whenShown("__kbShown", () => text().includes("Bewegungen heute"));
  } else if (location.pathname === "/inventur") {
    window.__kbBench.whenShown("__kbShown", () => text().includes("Inventur läuft") && document.querySelector('input[placeholder="gezählt"]') !== null);
  }
}

async function open(page, url, route) {
  await page.goto(url(route));
  if (route !== "/impressum") await page.waitForFunction(() => window.__kbShown, null, { timeout: 120000, polling: 50 });
  return page.evaluate(() => window.__kbShown ?? null);
}

// Runs in the page: up to `count` bookings one after another through the
// store (fewer once `budget` ms have passed), up to the frame after the last;
// the page's whole-table article reads meanwhile.
async function storeBookings({ count, budget, articles, seed }) {
  const store = window.__kbStore;
  const pick = (i) => (((i + seed) * 7919) % articles) + 1;
  await store.bookMovement(1, 0, "zugang");
  await new Promise((r) => setTimeout(r, 200));
  const reads0 = { articles: { ...window.__kbArticleReads }, movements: { ...window.__kbMovementReads } };
  const t = performance.now();
  let n = 0;
  while (n < count && (n === 0 || performance.now() - t < budget)) {
    await store.bookMovement(pick(n), n % 2 ? -1 : 1, n % 2 ? "entnahme" : "zugang", "Bench");
    n++;
  }
  const total = await new Promise((r) => window.__kbBench.afterPaint((p) => r(p - t)));
  const reads = window.__kbArticleReads;
  const movementReads = window.__kbMovementReads;
  return {
    each: total / n,
    n,
    reads: (reads.n - reads0.articles.n) / n,
    readMs: (reads.ms - reads0.articles.ms) / n,
    movementReads: (movementReads.n - reads0.movements.n) / n,
    movementReadMs: (movementReads.ms - reads0.movements.ms) / n,
  };
}

// Runs in the page, with no page listening: store bookings and the raw
// IndexedDB work of one booking (get + put + add in one transaction) taking
// turns, each timed on its own, so both meet the same moments of a loaded
// machine. Which of the two goes first alternates: the second finds the
// engine warmer.
async function storeBesideRaw({ count, budget, articles, seed }) {
  const store = window.__kbStore;
  const { open, rawBooking } = window.__kbBench;
  const db = await open();
  const pick = (i) => (((i + seed) * 7919) % articles) + 1;
  await store.bookMovement(1, 0, "zugang");
  await new Promise((r) => setTimeout(r, 200));
  const byStore = (i) => store.bookMovement(pick(i), i % 2 ? -1 : 1, i % 2 ? "entnahme" : "zugang", "Bench");
  const byRaw = (i) => rawBooking(db, pick(i + count), i % 2 ? -1 : 1);
  const spent = { store: 0, raw: 0 };
  const t = performance.now();
  let n = 0;
  while (n < count && (n === 0 || performance.now() - t < budget)) {
    const turns = n % 2 ? [["raw", byRaw], ["store", byStore]] : [["store", byStore], ["raw", byRaw]];
    for (const [kind, run] of turns) {
      const t0 = performance.now();
      await run(n);
      spent[kind] += performance.now() - t0;
    }
    n++;
  }
  db.close();
  return { each: spent.store / n, raw: spent.raw / n, n, reads: 0, readMs: 0, movementReads: 0, movementReadMs: 0 };
}

const series = (seed) => ({ count: BOOKINGS, budget: BUDGET_MS, articles: ARTICLES, seed });

// route: the page listening while the bookings run; null for none, with the
// raw bookings beside them.
async function bookings(page, url, code, route, seed) {
  await page.bringToFront();
  if (route === "/inventur") await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STOCKTAKE_KEY, runningStocktake()]);
  try {
    await open(page, url, route ?? "/impressum");
    await page.addScriptTag({ content: code });
    return await page.evaluate(route === null ? storeBesideRaw : storeBookings, series(seed));
  } finally {
    // The other series run without a stocktake.
    if (route === "/inventur") await page.evaluate((key) => localStorage.removeItem(key), STOCKTAKE_KEY);
  }
}

// The bookings made in a second tab of the origin while the first shows
// "/artikel"; the whole-table article reads counted are the first tab's.
async function secondTabBookings(page, tab, url, code, seed) {
  await page.bringToFront();
  await open(page, url, "/artikel");
  const counted = () => page.evaluate(() => ({ articles: { ...window.__kbArticleReads }, movements: { ...window.__kbMovementReads } }));
  const reads0 = await counted();
  await tab.bringToFront();
  await open(tab, url, "/impressum");
  await tab.addScriptTag({ content: code });
  const r = await tab.evaluate(storeBookings, series(seed));
  // The first tab hears of the last bookings through the broadcast, a little later.
  await page.waitForTimeout(500);
  const { articles, movements } = await counted();
  const per = (now, then) => (now - then) / r.n;
  return {
    ...r,
    reads: per(articles.n, reads0.articles.n),
    readMs: per(articles.ms, reads0.articles.ms),
    movementReads: per(movements.n, reads0.movements.n),
    movementReadMs: per(movements.ms, reads0.movements.ms),
  };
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

// The booking series of a round, in the order they run.
const SERIES = ["none", "raw", "dashboard", "artikel", "einkauf", "inventur", "secondTab"];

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
      b.tab = await env.context.newPage();
      b.tab.setDefaultTimeout(120000);
      b.tab.on("crash", () => console.log(`error: the second tab of ${b.name} crashed`));
      await b.page.goto(b.url("/dashboard"));
      await waitForAppDb(b.page);
      // The database is listed while its upgrade still runs; leaving the page
      // then undoes it. The dashboard shows once its first reads delivered.
      await b.page.waitForFunction(() => /Willkommen bei Kistenbote|Bewegungen heute/.test(document.querySelector("main")?.textContent ?? ""), null, { polling: 50 });
      await b.page.goto(b.url("/impressum"));
      const t = Date.now();
      await b.page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
      await b.page.evaluate(writeMovements, { firstId: 1, count: MOVEMENTS, today: 50, articles: ARTICLES });
      console.log(`${b.name}: ${ARTICLES} articles, ${MOVEMENTS + 50} movements written in ${Date.now() - t} ms`);
      b.runs = { ...Object.fromEntries(SERIES.map((k) => [k, []])), painted: [], open: [], heap: [], purchasing: [], purchasingRaw: [] };
    }
    for (let round = 0; round < ROUNDS; round++) {
      for (const b of builds) {
        const seed = round * 101;
        const { page, tab, url, runs } = b;
        const bare = await bookings(page, url, code, null, seed);
        runs.none.push(bare);
        runs.raw.push({ each: bare.raw, n: bare.n });
        runs.dashboard.push(await bookings(page, url, code, "/dashboard", seed));
        runs.artikel.push(await bookings(page, url, code, "/artikel", seed));
        runs.einkauf.push(await bookings(page, url, code, "/einkauf", seed));
        runs.inventur.push(await bookings(page, url, code, "/inventur", seed));
        runs.secondTab.push(await secondTabBookings(page, tab, url, code, seed));
        runs.painted.push(await bookingToPainted(page, url));
        const opened = await articlesOpened(page, url, b.cdp);
        runs.open.push(opened.painted);
        runs.heap.push(opened.heapMB);
        const p = await purchasing(page, url);
        runs.purchasing.push(p.painted);
        runs.purchasingRaw.push(p.raw);
        const perBooking = SERIES.map((k) => `${k} ${ms(runs[k].at(-1).each)}${runs[k].at(-1).n < BOOKINGS ? ` (${runs[k].at(-1).n} bookings)` : ""}`).join(", ");
        console.log(`${b.name} round ${round + 1}: ${perBooking} per booking; painted ${ms(runs.painted.at(-1))}; open ${ms(opened.painted)}; purchasing ${ms(p.painted)} / raw ${ms(p.raw)}`);
      }
    }
    const lines = [];
    for (const { name, runs } of builds) {
      const each = (k) => runs[k].map((r) => r.each);
      // The ratio of the medians, and the range of the rounds' own ratios.
      const ratio = (k, base) => {
        const own = runs[k].map((r, i) => r.each / runs[base][i].each);
        return `${(median(each(k)) / median(each(base))).toFixed(2)}× ${base} (rounds ${Math.min(...own).toFixed(2)}–${Math.max(...own).toFixed(2)})`;
      };
      const times = (k) => ratio(k, "none");
      const m = (k, f) => median(runs[k].map((r) => r[f]));
      const reads = (k) =>
        `${m(k, "reads").toFixed(2)} article getAll/booking, ${ms(m(k, "readMs"))} each booking in them; ` +
        `${m(k, "movementReads").toFixed(2)} movement getAll/booking, ${ms(m(k, "movementReadMs"))} in them`;
      const counts = (k) => {
        const n = runs[k].map((r) => r.n);
        return Math.min(...n) < BOOKINGS ? `, ${Math.min(...n)}–${Math.max(...n)} bookings (time budget)` : "";
      };
      const row = (label, k) => `    ${label.padEnd(32)}${stats(each(k))}   ${times(k)}   target ≤ 2×   (${reads(k)}${counts(k)})`;
      lines.push(
        `${name}: ${ARTICLES} articles, ${MOVEMENTS + 50} movements, ${ROUNDS} interleaved rounds`,
        `  up to ${BOOKINGS} bookings or ${BUDGET_MS / 1000} s per series, per booking:`,
        `    ${"no page listening".padEnd(32)}${stats(each("none"))}   ${ratio("none", "raw")}   target ≤ 1.5×${counts("none")}`,
        `    ${"raw get+put+add, taking turns".padEnd(32)}${stats(each("raw"))}`,
        row('"/dashboard" open', "dashboard"),
        row('"/artikel" open', "artikel"),
        row('"/einkauf" open', "einkauf"),
        row('"/inventur" open, stocktake', "inventur"),
        row('second tab, first on "/artikel"', "secondTab"),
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
