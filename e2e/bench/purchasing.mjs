#!/usr/bin/env node
// Purchasing page benchmark in headless chromium against the test HTTP adapter,
// with 10,000 articles and 200,000 movements (about a twelfth of them inside
// the 60-day window):
//  1. navigation start → the page's first computation shown and painted;
//  2. the page's first computation alone (the store's followed suggestions in
//     a fresh window), bundled from the store and run in the same browser on
//     the same database, with no page rendering, beside its two reads done raw;
//  3. bookings through the store one after another with no page listening and
//     with "/einkauf" open, beside the raw IndexedDB work of one booking, in
//     interleaved rounds.
// Prints medians; it asserts nothing.
// Usage: node e2e/bench/purchasing.mjs [--rounds N] [--bookings N] [--small]
import { bundleForPage } from "../lib/bundle.mjs";
import { median, medians, ms, numberArg, report, runBench, size, storeBundle, timedLoads, writeArticles, writeMovements } from "./lib.mjs";

const ARTICLES = size(10000, 500);
const SECTIONS = 8;
const MOVEMENTS = size(200000, 5000);
const ROUNDS = numberArg("--rounds", 7);
const BOOKINGS = numberArg("--bookings", size(200, 20));
const BOOKING_ROUNDS = numberArg("--booking-rounds", 3);

// Init script: once the footer line (or the empty view) is in the page,
// records the time since navigation start, after the frame that shows it; and
// when the page's read of the movement window started and ended.
function watchPurchasing() {
  const getAll = IDBIndex.prototype.getAll;
  IDBIndex.prototype.getAll = function (...args) {
    const request = getAll.apply(this, args);
    if (this.objectStore.name === "movements" && !window.__kbRead) {
      const read = { start: performance.now() };
      window.__kbRead = read;
      request.addEventListener("success", () => (read.end = performance.now()));
    }
    return request;
  };
  window.__kbBench.whenShown(
    "__kbPurchasing",
    () => /Position\(en\) ausgewählt|Nichts zu bestellen/.test(document.querySelector("main")?.textContent ?? ""),
    () => ({ rows: document.querySelectorAll("main tbody tr").length, read: window.__kbRead }),
  );
}

// The store's followed suggestions as one script for the page, on its own
// database connection; and the whole store, for the bookings.
const bundles = async () => ({
  reorder: await bundleForPage({
    source: 'import { liveReorderSuggestions } from "@/store/liveReorder";\nwindow.__kbReorder = liveReorderSuggestions;\n',
  }),
  store: await storeBundle(),
});

// Each load of the page, then its two reads done raw in the same page, so
// that both see the machine alike.
async function pageLoads(page, url, rounds) {
  const loads = [];
  for (let i = -2; i < rounds; i++) {
    await page.goto(url("/einkauf"));
    await page.waitForFunction(() => window.__kbPurchasing, null, { timeout: 120000, polling: 50 });
    const load = await page.evaluate(() => window.__kbPurchasing);
    const raw = await page.evaluate(rawReads, 60 * 86400000);
    if (i >= 0) loads.push({ ...load, raw: raw.t, ratio: load.painted / raw.t });
  }
  const { shown, painted, raw, ratio } = medians(loads, ["shown", "painted", "raw", "ratio"]);
  return {
    shown,
    painted,
    raw,
    ratio,
    rows: loads.at(-1).rows,
    readStart: median(loads.map((r) => r.read?.start ?? NaN)),
    readEnd: median(loads.map((r) => r.read?.end ?? NaN)),
  };
}

// Runs in the page: the computation's two reads done raw, to tell the database's share.
async function rawReads(windowMs) {
  const { req, open } = window.__kbBench;
  const db = await open();
  const t0 = performance.now();
  const tx = db.transaction(["movements", "articles"], "readonly");
  const range = IDBKeyRange.lowerBound(new Date(Date.now() - windowMs), true);
  const [movements] = await Promise.all([
    req(tx.objectStore("movements").index("createdAt").getAll(range)),
    req(tx.objectStore("articles").getAll()),
  ]);
  const t = performance.now() - t0;
  db.close();
  return { t, inWindow: movements.length };
}

// Runs in the page: the followed suggestions' first list in this fresh window.
function firstList() {
  const t0 = performance.now();
  return new Promise((resolve) => {
    const stop = window.__kbReorder().follow((list) => {
      stop();
      resolve({ t: performance.now() - t0, listed: list.length });
    });
  });
}

async function computationAlone(page, url, code, rounds) {
  const runs = [];
  for (let i = -2; i < rounds; i++) {
    await page.goto(url("/impressum"));
    await page.addScriptTag({ content: code });
    const r = await page.evaluate(firstList);
    const raw = await page.evaluate(rawReads, 60 * 86400000);
    if (i >= 0) runs.push({ ...r, raw: raw.t, ratio: r.t / raw.t, inWindow: raw.inWindow });
  }
  return { ...medians(runs, ["t", "raw", "ratio"]), listed: runs[0].listed, inWindow: runs[0].inWindow };
}

// Runs in the page: `count` bookings one after another through the store (or
// done raw), withdrawals and receipts in turn, up to the frame after the last.
async function bookings({ count, articles, seed, raw }) {
  const { open, rawBooking, afterPaint } = window.__kbBench;
  const pick = (i) => (((i + seed) * 7919) % articles) + 1;
  const db = raw ? await open() : null;
  const book = raw ? (i) => rawBooking(db, pick(i), i % 2 ? -1 : 1) : (i) => window.__kbStore.bookMovement(pick(i), i % 2 ? -1 : 1, i % 2 ? "entnahme" : "zugang", "Bench");
  await book(0);
  await new Promise((r) => setTimeout(r, 200));
  const t = performance.now();
  for (let i = 0; i < count; i++) await book(i);
  const total = await new Promise((r) => afterPaint((p) => r(p - t)));
  db?.close();
  return total / count;
}

async function bookingRounds(page, url, code) {
  const runs = { none: [], einkauf: [], raw: [] };
  for (let round = 0; round < BOOKING_ROUNDS; round++) {
    for (const [name, route] of [["none", "/impressum"], ["einkauf", "/einkauf"], ["raw", "/impressum"]]) {
      await page.goto(url(route));
      if (route === "/einkauf") await page.waitForFunction(() => window.__kbPurchasing, null, { timeout: 120000, polling: 50 });
      await page.addScriptTag({ content: code });
      runs[name].push(await page.evaluate(bookings, { count: BOOKINGS, articles: ARTICLES, seed: round * 101, raw: name === "raw" }));
    }
    console.log(`bookings round ${round + 1}: none ${ms(runs.none.at(-1))}, "/einkauf" open ${ms(runs.einkauf.at(-1))}, raw ${ms(runs.raw.at(-1))} per booking`);
  }
  return Object.fromEntries(Object.entries(runs).map(([k, xs]) => [k, median(xs)]));
}

runBench(async ({ page, context, url, prepared: code }) => {
  const t = Date.now();
  await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
  await page.evaluate(writeMovements, { firstId: 1, count: MOVEMENTS, today: 0, articles: ARTICLES });
  console.log(`data: ${ARTICLES} articles, ${MOVEMENTS} movements written in ${Date.now() - t} ms`);

  await context.addInitScript(watchPurchasing);
  const loads = await pageLoads(page, url, ROUNDS);
  const alone = await computationAlone(page, url, code.reorder, ROUNDS);
  const booked = await bookingRounds(page, url, code.store);

  report([
    `purchasing page, ${ARTICLES} articles, ${MOVEMENTS} movements, median of ${ROUNDS}:`,
    `  navigation start → first computation painted   ${ms(loads.painted)}   (in DOM ${ms(loads.shown)}, ${loads.rows} rows)`,
    `  the page's movement read: starts ${ms(loads.readStart)}, ends ${ms(loads.readEnd)} after navigation start`,
    `  its two reads done raw after each load         ${ms(loads.raw)}   (${alone.inWindow} movements in the 60-day window)`,
    `  painted / raw, median of the loads             ${loads.ratio.toFixed(2)}×   target ≤ 1.5×`,
    `  the first computation alone                    ${ms(alone.t)}   (${alone.listed} suggestions; raw reads beside it ${ms(alone.raw)}, ${alone.ratio.toFixed(2)}×)`,
    `  page minus computation                         ${ms(loads.painted - alone.t)}`,
    `  ${BOOKINGS} bookings, median of ${BOOKING_ROUNDS} interleaved rounds, per booking:`,
    `    no page listening     ${ms(booked.none)}`,
    `    "/einkauf" open       ${ms(booked.einkauf)}   ${(booked.einkauf / booked.none).toFixed(1)}× none   target ≤ 2×`,
    `    raw get+put+add       ${ms(booked.raw)}`,
  ]);
}, { prepare: bundles });
