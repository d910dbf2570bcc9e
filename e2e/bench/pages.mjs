#!/usr/bin/env node
// Page benchmark in headless chromium against the test HTTP adapter:
//  1. articles page with 10,000 articles in 8 sections: time from one keystroke
//     in the search field to the filtered list being in the DOM and painted;
//  2. dashboard with 10,000 articles: time from navigation to the rendered key
//     figures with 1,000 and with 200,000 movements in the journal;
//  3. bookings per second: sequential bookMovement on a page that shows no
//     data (nothing listens), beside the raw IndexedDB work of one booking.
// Prints medians beside their targets; it asserts nothing.
// Usage: node e2e/bench/pages.mjs [--rounds N] [--small]
import { keystrokes, median, medians, ms, numberArg, report, runBench, size, storeBundle, timedLoads, writeArticles, writeMovements } from "./lib.mjs";

const ARTICLES = size(10000, 500);
const SECTIONS = 8;
const TODAY_MOVEMENTS = 50;
const SMALL_JOURNAL = 1000;
const LARGE_JOURNAL = size(200000, 5000);
const BOOKINGS = size(1000, 50);
const LOADS = numberArg("--rounds", 7);

// Init script: once the "Bewegungen heute" card shows the expected figure,
// records the time since navigation start, after the frame that shows it.
function watchDashboard(expected) {
  const done = () => {
    for (const el of document.querySelectorAll("main *")) {
      if (el.childElementCount === 0 && el.textContent === "Bewegungen heute") {
        let card = el;
        while (card && !card.textContent.includes("Zu- & Abgänge")) card = card.parentElement;
        return !!card && card.textContent.replace(/\s+/g, "") === `Bewegungenheute${expected}Zu-&Abgänge`;
      }
    }
    return false;
  };
  window.__kbBench.whenShown("__kbDashboard", done);
}

const dashboardLoads = async (page, url, loads) => medians(await timedLoads(page, url, "/dashboard", "__kbDashboard", loads));

// Runs in the page: the dashboard's own reads done raw, each timed, to tell the
// database's share from the page's.
async function rawReads() {
  const { req, open } = window.__kbBench;
  const t0 = performance.now();
  const db = await open();
  const t1 = performance.now();
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const tx = db.transaction(["movements", "articles", "sections"], "readonly");
  const index = tx.objectStore("movements").index("createdAt");
  await req(index.count(IDBKeyRange.lowerBound(midnight, true)));
  const t2 = performance.now();
  await new Promise((res, rej) => {
    let n = 0;
    const c = index.openCursor(null, "prev");
    c.onsuccess = () => (c.result && ++n < 8 ? c.result.continue() : res());
    c.onerror = () => rej(c.error);
  });
  const t3 = performance.now();
  await req(tx.objectStore("articles").getAll());
  await req(tx.objectStore("sections").getAll());
  const t4 = performance.now();
  db.close();
  return { open: t1 - t0, count: t2 - t1, newest: t3 - t2, articles: t4 - t3 };
}

async function rawReadsMedian(page, n) {
  const runs = [];
  for (let i = 0; i < n; i++) runs.push(await page.evaluate(rawReads));
  return medians(runs);
}

const fmtReads = (r) => `open ${ms(r.open)}, today count ${ms(r.count)}, 8 newest ${ms(r.newest)}, articles+sections ${ms(r.articles)}`;

// Runs in the page: `count` bookings one after another through the store,
// then the same IndexedDB work done raw (article get + put + movement add in
// one transaction), and raw with a separate read of "konto" before each, the
// shape a booking had while it read the booking person every time.
async function bookingRuns({ count, articles }) {
  const store = window.__kbStore;
  const pick = (i) => ((i * 7919) % articles) + 1;
  await store.bookMovement(1, 0, "zugang");
  let t = performance.now();
  for (let i = 0; i < count; i++) await store.bookMovement(pick(i), i % 2 ? -1 : 1, i % 2 ? "entnahme" : "zugang", "Bench");
  const viaStore = performance.now() - t;

  const { req, open } = window.__kbBench;
  const db = await open();
  const rawBooking = (id, delta) => window.__kbBench.rawBooking(db, id, delta);
  t = performance.now();
  for (let i = 0; i < count; i++) await rawBooking(pick(i), i % 2 ? -1 : 1);
  const raw = performance.now() - t;
  t = performance.now();
  for (let i = 0; i < count; i++) {
    await req(db.transaction("meta").objectStore("meta").get("konto"));
    await rawBooking(pick(i), i % 2 ? -1 : 1);
  }
  const rawWithRead = performance.now() - t;
  db.close();
  return { viaStore, raw, rawWithRead };
}

async function bookingRates(page, url, code) {
  // A page of the origin that reads no data, so no live query re-runs per booking.
  await page.goto(url("/impressum"));
  await page.addScriptTag({ content: code });
  return page.evaluate(bookingRuns, { count: BOOKINGS, articles: ARTICLES });
}

runBench(async ({ page, context, url }) => {
  let t = Date.now();
  const rows = await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
  let nextId = await page.evaluate(writeMovements, { firstId: 1, count: SMALL_JOURNAL - TODAY_MOVEMENTS, today: TODAY_MOVEMENTS, articles: ARTICLES });
  console.log(`data: ${ARTICLES} articles in ${SECTIONS} sections, ${SMALL_JOURNAL} movements written in ${Date.now() - t} ms`);

  const keys = await keystrokes(page, url, rows);
  const keyDom = median(keys.map((k) => k.dom));
  const keyPainted = median(keys.map((k) => k.painted));
  const full = keys.filter((k) => k.listed === ARTICLES);

  await context.addInitScript(watchDashboard, TODAY_MOVEMENTS);
  const small = await dashboardLoads(page, url, LOADS);
  const smallReads = await rawReadsMedian(page, LOADS);
  t = Date.now();
  nextId = await page.evaluate(writeMovements, { firstId: nextId, count: LARGE_JOURNAL - SMALL_JOURNAL, today: 0, articles: ARTICLES });
  console.log(`data: journal grown to ${nextId - 1} movements in ${Date.now() - t} ms`);
  const large = await dashboardLoads(page, url, LOADS);
  const largeReads = await rawReadsMedian(page, LOADS);
  const booked = await bookingRates(page, url, await storeBundle());

  const ratio = large.painted / small.painted;
  const perSecond = (total) => `${((BOOKINGS * 1000) / total).toFixed(0)}/s (${ms(total / BOOKINGS)} each)`;
  report([
    `articles search, ${ARTICLES} articles, ${keys.length} keystrokes:`,
    `  keystroke → list in DOM      median ${ms(keyDom)}`,
    `  keystroke → list painted     median ${ms(keyPainted)}   target ≤ 33 ms   ${keyPainted <= 33 ? "met" : "MISSED"}   (slowest ${ms(Math.max(...keys.map((k) => k.painted)))})`,
    full.length ? `  back to all ${ARTICLES} rows (painted)  median ${ms(median(full.map((k) => k.painted)))} (${full.length} keystrokes)` : null,
    `dashboard render (navigation start → key figures painted), median of ${LOADS} loads:`,
    `  ${SMALL_JOURNAL} movements           ${ms(small.painted)}   (in DOM ${ms(small.shown)})`,
    `  ${LARGE_JOURNAL} movements         ${ms(large.painted)}   (in DOM ${ms(large.shown)})`,
    `  raw reads, ${SMALL_JOURNAL}:   ${fmtReads(smallReads)}`,
    `  raw reads, ${LARGE_JOURNAL}: ${fmtReads(largeReads)}`,
    `  ratio ${LARGE_JOURNAL}/${SMALL_JOURNAL}          ${ratio.toFixed(2)}×   target ≤ 1.5×   ${ratio <= 1.5 ? "met" : "MISSED"}`,
    `bookings, ${BOOKINGS} one after another, no page listening, ${LARGE_JOURNAL} movements in the journal:`,
    `  bookMovement                        ${perSecond(booked.viaStore)}`,
    `  raw get+put+add                     ${perSecond(booked.raw)}`,
    `  raw "konto" read, then get+put+add  ${perSecond(booked.rawWithRead)}`,
  ]);
}, { timeout: 60000 });
