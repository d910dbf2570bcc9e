#!/usr/bin/env node
// Scale benchmark in headless chromium against the test HTTP adapter, at
// 10,000 and at 50,000 articles (200,000 movements over two years each, every
// size in a database of its own), in one run:
//  1. sequential bookings through the store with no page listening, with
//     "/dashboard", "/artikel" or "/einkauf" open, with "/inventur" open on a
//     running stocktake (its count tables shown), and from a second tab while
//     the first shows "/artikel", each against no page; the bookings with no
//     page take turns with the raw IndexedDB work of one booking (get + put +
//     add); the listening page's whole-table article reads (getAll) and its
//     list reads of movements are counted per booking;
//  2. "Buchen" in the booking dialog → the new stock painted in the open list;
//  3. a keystroke in the search field of "/artikel" → the list painted;
//  4. "/artikel" opened: navigation start → all rows counted and painted, and
//     the page's JS heap after a collection;
//  5. the dashboard's first paint: navigation start → its key figures painted;
//  6. the purchasing page's first computation painted, beside the raw reads
//     of what it needs (all articles, the movements of the 60-day window).
// Each figure is printed per size with the ratio of the largest size to the
// smallest, and the machine's load average at start and end.
// With `--before <adapter binary>` the same rounds run interleaved against
// that build too, each build and size on its own origin (and so its own database).
// Prints medians with min and max; it asserts nothing.
// A series of bookings stops after --bookings or once it has run --budget
// seconds, whichever comes first, so a page that makes each booking slow costs
// minutes rather than hours; figures are per booking either way. With the
// defaults a run takes about 15 minutes on a quiet machine (twice that with --before).
// Usage: node e2e/bench/scale.mjs [--articles N[,N…]] [--rounds N] [--bookings N] [--budget S] [--before BIN] [--small]
import { missingPrerequisites, serverBinary, startServer } from "../lib/server.mjs";
import { launchFreshContext } from "../lib/browser.mjs";
import { SEARCH_PLACEHOLDER, waitForAppDb } from "../lib/app.mjs";
import os from "node:os";
import { installPageHelpers, keystrokes, median, ms, numberArg, report, size, storeBundle, writeArticles, writeMovements } from "./lib.mjs";

const articlesIndex = process.argv.indexOf("--articles");
const SIZES = (articlesIndex > 0 ? process.argv[articlesIndex + 1] : size("10000,50000", "500,2500")).split(",").map(Number);
const SECTIONS = 8;
const MOVEMENTS = size(200000, 5000);
const ROUNDS = numberArg("--rounds", 3);
const BOOKINGS = numberArg("--bookings", size(400, 30));
const BUDGET_MS = numberArg("--budget", size(30, 20)) * 1000;
const CLICKS = numberArg("--clicks", size(15, 3));
const DASHBOARD_LOADS = numberArg("--loads", size(3, 1));
const beforeIndex = process.argv.indexOf("--before");
const BEFORE = beforeIndex > 0 ? process.argv[beforeIndex + 1] : null;

// The running stocktake "/inventur" opens on: every tenth article counted.
const STOCKTAKE_KEY = "kistenwart.inventur";
const runningStocktake = (articles) =>
  JSON.stringify({
    startedAt: new Date().toISOString(),
    counts: Object.fromEntries(Array.from({ length: Math.floor(articles / 10) }, (_, k) => [String(k * 10 + 1), String(k % 50)])),
  });

// Init script: counts whole-table reads of `articles` (getAll without a
// range) and the time until each delivered, as window.__kbArticleReads, and
// the list reads of `movements` (getAll, of the table or an index, with or
// without a range) as window.__kbMovementReads; and per route, records when
// the route's first content was shown and painted: "/artikel" with every
// article counted and listed, the dashboard with its key figures and a count
// of today's movements.
function watchPages() {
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
    window.__kbBench.whenShown("__kbShown", () => /(\d+) von \1 Artikeln/.test(text()));
  } else if (location.pathname === "/einkauf") {
    window.__kbBench.whenShown("__kbShown", () => /Position\(en\) ausgewählt|Nichts zu bestellen/.test(text()));
  } else if (location.pathname === "/dashboard") {
    window.__kbBench.whenShown("__kbShown", () => /Bewegungen heute[1-9]\d*Zu- & Abgänge/.test(text()));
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

const series = (articles, seed) => ({ count: BOOKINGS, budget: BUDGET_MS, articles, seed });

// route: the page listening while the bookings run; null for none, with the
// raw bookings beside them.
async function bookings({ page, url, articles }, code, route, seed) {
  await page.bringToFront();
  if (route === "/inventur") await page.evaluate(([key, value]) => localStorage.setItem(key, value), [STOCKTAKE_KEY, runningStocktake(articles)]);
  try {
    await open(page, url, route ?? "/impressum");
    await page.addScriptTag({ content: code });
    return await page.evaluate(route === null ? storeBesideRaw : storeBookings, series(articles, seed));
  } finally {
    // The other series run without a stocktake.
    if (route === "/inventur") await page.evaluate((key) => localStorage.removeItem(key), STOCKTAKE_KEY);
  }
}

// The bookings made in a second tab of the origin while the first shows
// "/artikel"; the whole-table article reads counted are the first tab's.
async function secondTabBookings({ page, tab, url, articles }, code, seed) {
  await page.bringToFront();
  await open(page, url, "/artikel");
  const counted = () => page.evaluate(() => ({ articles: { ...window.__kbArticleReads }, movements: { ...window.__kbMovementReads } }));
  const reads0 = await counted();
  await tab.bringToFront();
  await open(tab, url, "/impressum");
  await tab.addScriptTag({ content: code });
  const r = await tab.evaluate(storeBookings, series(articles, seed));
  // The first tab hears of the last bookings through the broadcast, a little later.
  await page.waitForTimeout(500);
  const { articles: articleReads, movements } = await counted();
  const per = (now, then) => (now - then) / r.n;
  return {
    ...r,
    reads: per(articleReads.n, reads0.articles.n),
    readMs: per(articleReads.ms, reads0.articles.ms),
    movementReads: per(movements.n, reads0.movements.n),
    movementReadMs: per(movements.ms, reads0.movements.ms),
  };
}

// "Zugang buchen" on the first row, quantity 1, then the time from the click on
// "Buchen" to the row's stock cell showing the new figure, painted.
async function bookingToPainted({ page, url }) {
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

async function articlesOpened({ page, url, cdp }) {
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

async function purchasing({ page, url }) {
  await page.bringToFront();
  const shown = await open(page, url, "/einkauf");
  const raw = await page.evaluate(rawPurchasingReads, 60 * 86400000);
  return { painted: shown.painted, raw };
}

// The dashboard's first paint, after one uncounted load.
async function dashboardPaints({ page, url }) {
  await page.bringToFront();
  const out = [];
  for (let i = -1; i < DASHBOARD_LOADS; i++) {
    const shown = await open(page, url, "/dashboard");
    if (i >= 0) out.push(shown.painted);
  }
  return out;
}

async function searchKeystrokes(set) {
  await set.page.bringToFront();
  return (await keystrokes(set.page, set.url, set.rows)).map((k) => k.painted);
}

// The booking series of a round, in the order they run.
const SERIES = ["none", "raw", "dashboard", "artikel", "einkauf", "inventur", "secondTab"];

const stats = (xs) => `median ${ms(median(xs))}  (min ${ms(Math.min(...xs))}, max ${ms(Math.max(...xs))})`;
const load = () => os.loadavg().map((x) => x.toFixed(1)).join(" / ");

async function main() {
  const problems = missingPrerequisites();
  if (BEFORE && !BEFORE.includes("/")) problems.push("--before needs the path of an adapter binary");
  if (SIZES.some((n) => !Number.isInteger(n) || n < 10)) problems.push("--articles needs whole numbers of at least 10, separated by commas");
  if (problems.length) {
    for (const p of problems) console.log(`error: ${p}`);
    return 1;
  }
  const started = Date.now();
  const loadAtStart = load();
  console.log(`load average (1 / 5 / 15 min) at start: ${loadAtStart}`);
  const builds = [{ name: "after", bin: serverBinary() }];
  if (BEFORE) builds.unshift({ name: "before", bin: BEFORE });
  // One database per build and size, each on the origin of its own server.
  const sets = SIZES.flatMap((articles) => builds.map((b) => ({ build: b.name, bin: b.bin, articles })));
  const env = await launchFreshContext();
  try {
    await env.context.addInitScript(installPageHelpers, "kistenwart");
    await env.context.addInitScript(watchPages);
    const code = await storeBundle();
    for (const set of sets) {
      const label = `${set.build}, ${set.articles} articles`;
      set.server = await startServer({ bin: set.bin });
      set.url = (p) => set.server.base + p;
      set.page = await env.context.newPage();
      set.page.setDefaultTimeout(120000);
      set.page.on("crash", () => console.log(`error: the page of ${label} crashed`));
      set.cdp = await env.context.newCDPSession(set.page);
      set.tab = await env.context.newPage();
      set.tab.setDefaultTimeout(120000);
      set.tab.on("crash", () => console.log(`error: the second tab of ${label} crashed`));
      await set.page.goto(set.url("/dashboard"));
      await waitForAppDb(set.page);
      // The database is listed while its upgrade still runs; leaving the page
      // then undoes it. The dashboard shows once its first reads delivered.
      await set.page.waitForFunction(() => /Willkommen bei Kistenbote|Bewegungen heute/.test(document.querySelector("main")?.textContent ?? ""), null, { polling: 50 });
      await set.page.goto(set.url("/impressum"));
      const t = Date.now();
      set.rows = await set.page.evaluate(writeArticles, { articles: set.articles, sections: SECTIONS });
      await set.page.evaluate(writeMovements, { firstId: 1, count: MOVEMENTS, today: 50, articles: set.articles });
      console.log(`${label}: ${MOVEMENTS + 50} movements written in ${Date.now() - t} ms`);
      set.runs = {
        ...Object.fromEntries(SERIES.map((k) => [k, []])),
        painted: [],
        keys: [],
        open: [],
        heap: [],
        dashPaint: [],
        purchasing: [],
        purchasingRaw: [],
      };
    }
    for (let round = 0; round < ROUNDS; round++) {
      for (const set of sets) {
        const seed = round * 101;
        const { runs } = set;
        const bare = await bookings(set, code, null, seed);
        runs.none.push(bare);
        runs.raw.push({ each: bare.raw, n: bare.n });
        runs.dashboard.push(await bookings(set, code, "/dashboard", seed));
        runs.artikel.push(await bookings(set, code, "/artikel", seed));
        runs.einkauf.push(await bookings(set, code, "/einkauf", seed));
        runs.inventur.push(await bookings(set, code, "/inventur", seed));
        runs.secondTab.push(await secondTabBookings(set, code, seed));
        runs.painted.push(await bookingToPainted(set));
        const keys = await searchKeystrokes(set);
        runs.keys.push(...keys);
        const opened = await articlesOpened(set);
        runs.open.push(opened.painted);
        runs.heap.push(opened.heapMB);
        runs.dashPaint.push(...(await dashboardPaints(set)));
        const p = await purchasing(set);
        runs.purchasing.push(p.painted);
        runs.purchasingRaw.push(p.raw);
        const perBooking = SERIES.map((k) => `${k} ${ms(runs[k].at(-1).each)}${runs[k].at(-1).n < BOOKINGS ? ` (${runs[k].at(-1).n} bookings)` : ""}`).join(", ");
        console.log(
          `${set.build}, ${set.articles} articles, round ${round + 1}: ${perBooking} per booking; painted ${ms(runs.painted.at(-1))}; ` +
            `keystroke ${ms(median(keys))} (slowest ${ms(Math.max(...keys))}); open ${ms(opened.painted)}; purchasing ${ms(p.painted)} / raw ${ms(p.raw)}; load ${load()}`,
        );
      }
    }
    report(summary(builds, sets));
    console.log(`load average (1 / 5 / 15 min) at start: ${loadAtStart}, at end: ${load()}; the run took ${((Date.now() - started) / 60000).toFixed(1)} min`);
    return 0;
  } finally {
    await env.close();
    for (const set of sets) await set.server?.stop();
  }
}

// Per build: each figure at every size, and the ratio of the largest size's to the smallest's.
function summary(builds, sets) {
  const lines = [];
  for (const { name } of builds) {
    const mine = sets.filter((s) => s.build === name);
    const small = mine[0];
    const large = mine.at(-1);
    const each = (set, k) => set.runs[k].map((r) => r.each);
    const counts = (set, k) => {
      const n = set.runs[k].map((r) => r.n);
      return Math.min(...n) < BOOKINGS ? ` [${Math.min(...n)}–${Math.max(...n)} bookings]` : "";
    };
    const m = (set, k, f) => median(set.runs[k].map((r) => r[f]));
    // A booking series: per booking, and against `base` (the ratio of the medians, and the range of the rounds' own).
    const versus = (set, k, base) => {
      const own = set.runs[k].map((r, i) => r.each / set.runs[base][i].each);
      return `${ms(median(each(set, k)))} = ${(median(each(set, k)) / median(each(set, base))).toFixed(2)}× (${Math.min(...own).toFixed(2)}–${Math.max(...own).toFixed(2)})${counts(set, k)}`;
    };
    const reads = (set, k) => `${m(set, k, "reads").toFixed(2)} articles, ${m(set, k, "movementReads").toFixed(2)} movements`;
    const sizes = mine.map((s) => `${s.articles} articles`.padEnd(44)).join("");
    const ratioHead = mine.length > 1 ? `${large.articles}/${small.articles}` : "";
    const row = (label, cell, value, target) => {
      const ratio = mine.length > 1 ? `${(value(large) / value(small)).toFixed(2)}×` : "";
      return `  ${label.padEnd(40)}${mine.map((s) => cell(s).padEnd(44)).join("")}${ratio.padEnd(8)}${target}`;
    };
    const bookingRow = (label, k) =>
      row(label, (s) => versus(s, k, "none"), (s) => median(each(s, k)), "target ≤ 1.5× no page; ≤ 1.25× at the large size");
    lines.push(
      `${name}: ${MOVEMENTS + 50} movements, ${ROUNDS} interleaved rounds, up to ${BOOKINGS} bookings or ${BUDGET_MS / 1000} s per series`,
      `  ${"figure".padEnd(40)}${sizes}${ratioHead}`,
      row("booking, no page, vs raw get+put+add", (s) => versus(s, "none", "raw"), (s) => median(each(s, "none")), "target ≤ 1.5× raw"),
      row("raw get+put+add, taking turns", (s) => ms(median(each(s, "raw"))), (s) => median(each(s, "raw")), ""),
      bookingRow('"/dashboard" open', "dashboard"),
      bookingRow('"/artikel" open', "artikel"),
      bookingRow('"/einkauf" open', "einkauf"),
      bookingRow('"/inventur" open, stocktake running', "inventur"),
      bookingRow('second tab, first on "/artikel"', "secondTab"),
      row('"Buchen" → new stock painted', (s) => `${ms(median(s.runs.painted))} (max ${ms(Math.max(...s.runs.painted))})`, (s) => median(s.runs.painted), "target ≤ 50 ms"),
      row("search keystroke → list painted", (s) => `${ms(median(s.runs.keys))} (slowest ${ms(Math.max(...s.runs.keys))})`, (s) => median(s.runs.keys), "target ≤ 33 ms; ≤ 2× at the large size"),
      row('"/artikel" opened → all rows painted', (s) => stats(s.runs.open).replace(/^median /, ""), (s) => median(s.runs.open), "target ≤ 5× at the large size"),
      row('JS heap with "/artikel" open', (s) => `${median(s.runs.heap).toFixed(1)} MB`, (s) => median(s.runs.heap), ""),
      row("dashboard first paint", (s) => stats(s.runs.dashPaint).replace(/^median /, ""), (s) => median(s.runs.dashPaint), "target ≤ 5× at the large size"),
      row(
        "purchasing painted vs its raw reads",
        (s) => `${ms(median(s.runs.purchasing))} = ${(median(s.runs.purchasing) / median(s.runs.purchasingRaw)).toFixed(2)}× ${ms(median(s.runs.purchasingRaw))}`,
        (s) => median(s.runs.purchasing),
        "target ≤ 1.5× raw",
      ),
      "  whole-table reads per booking in the listening page:",
      ...mine.map((s) => `    ${s.articles} articles: ${SERIES.slice(2).map((k) => `${k} ${reads(s, k)}`).join("; ")}`),
    );
  }
  return lines;
}

main().then(
  (code) => process.exit(code),
  (err) => {
    console.log(`error: ${err?.stack ?? err}`);
    process.exit(1);
  },
);
