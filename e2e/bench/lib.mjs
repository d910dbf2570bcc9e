// Shared pieces of the page benchmarks: the run around each (prerequisites,
// test server, fresh browser, exit code), command-line sizes, medians, the
// store bundled for the page, timed page loads, and data sets written raw into
// the app's database from inside the page (pass the functions to page.evaluate).
import assert from "node:assert/strict";
import { missingPrerequisites, startServer } from "../lib/server.mjs";
import { launchFreshContext } from "../lib/browser.mjs";
import { eventually, SEARCH_PLACEHOLDER, waitForAppDb } from "../lib/app.mjs";
import { bundleForPage } from "../lib/bundle.mjs";

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
export const ms = (x) => `${x.toFixed(1)} ms`;

// The number after `name` on the command line, or the fallback.
export function numberArg(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
}

// `--small` (or KB_BENCH_SMALL=1): a quick run on shrunk data, to see a
// benchmark still works; its figures mean nothing.
export const SMALL = process.argv.includes("--small") || process.env.KB_BENCH_SMALL === "1";
export const size = (full, small) => (SMALL ? small : full);

// Median of each (or each named) field over a list of like records.
export function medians(runs, keys = Object.keys(runs[0])) {
  return Object.fromEntries(keys.map((k) => [k, median(runs.map((r) => r[k]))]));
}

// Prints a blank line, then the figures.
export function report(lines) {
  console.log("");
  for (const line of lines) if (line !== null) console.log(line);
}

// Init script: helpers for the functions the benchmarks run in the page, as
// `window.__kbBench`: small IndexedDB wrappers; rawBooking(db, id, delta); afterPaint(fn), which calls
// fn(performance.now()) once the next frame has been painted; and
// whenShown(key, isShown, more), which checks isShown() every frame and, once
// it holds, sets window[key] = { shown, painted, ...more() } (times since
// navigation start).
export function installPageHelpers(name) {
  const req = (r) =>
    new Promise((res, rej) => {
      r.onsuccess = () => res(r.result);
      r.onerror = () => rej(r.error);
    });
  window.__kbBench = {
    req,
    open: () => req(indexedDB.open(name)),
    done: (tx) =>
      new Promise((res, rej) => {
        tx.oncomplete = res;
        tx.onerror = () => rej(tx.error);
      }),
    // One booking's raw IndexedDB work: read the article, put its new stock, add the movement.
    rawBooking: async (db, id, delta) => {
      const tx = db.transaction(["articles", "movements"], "readwrite");
      const a = await req(tx.objectStore("articles").get(id));
      const menge = Math.round(Math.max(0, a.menge + delta) * 1000) / 1000;
      tx.objectStore("articles").put({ ...a, menge, updatedAt: new Date() });
      await req(tx.objectStore("movements").add({ articleId: id, label: `${a.artikelnummer} · ${a.name}`, einheit: a.einheit, delta, neuerBestand: menge, typ: "zugang", notiz: "Bench", von: "", createdAt: new Date() }));
      await window.__kbBench.done(tx);
    },
    afterPaint: (fn) => {
      const ch = new MessageChannel();
      ch.port1.onmessage = () => fn(performance.now());
      requestAnimationFrame(() => ch.port2.postMessage(0));
    },
    whenShown: (key, isShown, more = () => ({})) => {
      const frame = () => {
        if (!isShown()) return requestAnimationFrame(frame);
        const shown = performance.now();
        const extra = more();
        window.__kbBench.afterPaint((painted) => (window[key] = { shown, painted, ...extra }));
      };
      requestAnimationFrame(frame);
    },
  };
}

// The frame of a benchmark: checks what it needs, starts the test server and
// a fresh browser, opens `firstRoute` until the app has made its database,
// calls body({ page, context, url }) and exits with its code (0 when it
// returns nothing). `prepare` runs before the server starts.
export function runBench(body, { firstRoute = "/dashboard", timeout = 120000, prepare } = {}) {
  const main = async () => {
    const problems = missingPrerequisites();
    if (problems.length) {
      for (const p of problems) console.log(`error: ${p}`);
      return 1;
    }
    const prepared = prepare ? await prepare() : undefined;
    const server = await startServer();
    const env = await launchFreshContext();
    const url = (p) => server.base + p;
    try {
      await env.context.addInitScript(installPageHelpers, "kistenwart");
      const page = env.context.pages()[0] ?? (await env.context.newPage());
      page.setDefaultTimeout(timeout);
      page.on("crash", () => console.log("error: the page crashed"));
      await page.goto(url(firstRoute));
      await waitForAppDb(page);
      return (await body({ page, context: env.context, url, prepared })) ?? 0;
    } finally {
      await env.close();
      await server.stop();
    }
  };
  main().then(
    (code) => process.exit(code),
    (err) => {
      console.log(`error: ${err?.stack ?? err}`);
      process.exit(1);
    },
  );
}

// The store's modules as one script setting `window.__kbStore`: the export
// exposes no store to scripts, and a hook for this would ship in the product.
export const storeBundle = () => bundleForPage({ source: 'export * from "@/store";\n', name: "__kbStore", minify: true });

// Loads `route` `loads` times after two uncounted loads (the database settles
// after a large write, the caches warm up) and returns, for each counted load,
// what an init script left in window[key] once the page was shown.
export async function timedLoads(page, url, route, key, loads, { timeout = 60000 } = {}) {
  const out = [];
  for (let i = -2; i < loads; i++) {
    await page.goto(url(route));
    const r = await eventually(async () => {
      const v = await page.evaluate((key) => window[key], key);
      assert.ok(v, `${route} not rendered yet`);
      return v;
    }, { timeout, interval: 50 });
    if (i >= 0) out.push(r);
  }
  return out;
}

// Runs in the page: the demo-like data set, written raw into the app's database.
export async function writeArticles({ articles, sections }) {
  const words = ["Rohr", "Platte", "Flachstahl", "Schraube", "Mutter", "Kabelbinder", "Winkel", "Dichtung"];
  const units = ["m", "Platte", "Stange", "Paket", "Stück", "kg", "Rolle", "Paar"];
  const db = await window.__kbBench.open();
  const tx = db.transaction(["sections", "articles"], "readwrite");
  const now = new Date();
  const colours = ["#fbbf24", "#38bdf8", "#a78bfa", "#34d399", "#f87171", "#f472b6", "#fb923c", "#94a3b8"];
  for (let s = 1; s <= sections; s++) {
    tx.objectStore("sections").put({ id: s, name: `Sektion ${words[s - 1]}`, farbe: colours[s - 1], createdAt: now });
  }
  const out = [];
  for (let i = 1; i <= articles; i++) {
    const s = ((i - 1) % sections) + 1;
    const a = {
      id: i,
      artikelnummer: `A-${String(i).padStart(5, "0")}`,
      name: `${words[s - 1]} Typ ${(i * 7919) % 10007} (${(i % 97) + 1} mm)`,
      sectionId: s,
      menge: (i * 37) % 250,
      einheit: units[s - 1],
      mindestbestand: i % 3 ? (i * 13) % 60 : null,
      lagerort: `Halle ${(i % 4) + 1} · Regal ${String.fromCharCode(65 + (i % 26))}${i % 50}`,
      ekPreis: i % 5 ? ((i * 31) % 20000) / 100 : null,
      vkPreis: null,
      lieferant: i % 2 ? "Kunststoff-Nord GmbH" : "",
      gewicht: null,
      masse: "",
      bild: null,
      notiz: i % 10 === 0 ? `Auftrag ${i % 911}` : "",
      createdAt: now,
      updatedAt: now,
    };
    tx.objectStore("articles").put(a);
    out.push([a.artikelnummer, a.name, a.lagerort, a.notiz]);
  }
  await window.__kbBench.done(tx);
  db.close();
  return out;
}

// Runs in the page: `count` movements spread over the 730 days before today
// (ids from `firstId`), plus, when `today` > 0, that many stamped today.
export async function writeMovements({ firstId, count, today, articles }) {
  const db = await window.__kbBench.open();
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const day = 86400000;
  let id = firstId;
  const chunk = 20000;
  for (let done = 0; done < count + today; done += chunk) {
    const tx = db.transaction("movements", "readwrite");
    const store = tx.objectStore("movements");
    for (let k = done; k < Math.min(done + chunk, count + today); k++) {
      const isToday = k >= count;
      // Older ones: a day among the last 730 and a time within it, both from
      // multipliers prime to their ranges, so any count covers the two years.
      const at = isToday
        ? midnight.getTime() + 60000 + (k - count) * 1000
        : midnight.getTime() - ((k * 7919) % 730) * day - 1 - ((k * 2654435761) % (day - 1));
      const articleId = ((k * 7) % articles) + 1;
      const delta = k % 3 ? -((k % 9) + 1) : (k % 13) + 1;
      store.put({
        id: id++,
        articleId,
        label: `A-${String(articleId).padStart(5, "0")} · Artikel`,
        einheit: "Stück",
        delta,
        neuerBestand: 100,
        typ: delta < 0 ? "entnahme" : "zugang",
        notiz: "",
        von: "",
        createdAt: new Date(at),
      });
    }
    await window.__kbBench.done(tx);
  }
  db.close();
  return id;
}

function countMatches(rows, text) {
  const q = text.trim().toLowerCase();
  if (!q) return rows.length;
  return rows.filter((r) => r.some((f) => f.toLowerCase().includes(q))).length;
}

// The search field of "/artikel": `rows` are the articles' searched fields as
// writeArticles returns them. Types a few words and takes them back; for each
// keystroke that changes the count line, the time from the key to the line in
// the DOM and painted.
export async function keystrokes(page, url, rows) {
  await page.goto(url("/artikel"));
  const search = page.getByPlaceholder(SEARCH_PLACEHOLDER, { exact: true });
  await search.waitFor({ timeout: 60000 });
  const countLine = (n) => new RegExp(`^${n} von ${rows.length} Artikeln`);
  await page.waitForFunction(
    (re) => [...document.querySelectorAll("main *")].some((el) => new RegExp(re).test(el.textContent) && el.childElementCount === 0),
    countLine(rows.length).source,
    { timeout: 60000 },
  );
  await page.evaluate(() => {
    window.__kbCountEl = [...document.querySelectorAll("main *")].find((el) => /^\d+ von \d+ Artikeln/.test(el.textContent) && el.childElementCount === 0);
  });
  await search.focus();

  // Type a few characters, then take them back one by one; the last step of
  // each round re-renders the full list of 10,000 rows.
  const rounds = ["427", "1 m", "typ 9", "a-00", "regal c"];
  const samples = [];
  for (const word of rounds) {
    const steps = [];
    for (let i = 1; i <= word.length; i++) steps.push({ key: word[i - 1], text: word.slice(0, i) });
    for (let i = word.length - 1; i >= 0; i--) steps.push({ key: "Backspace", text: word.slice(0, i) });
    let previous = rows.length;
    for (const step of steps) {
      const expected = countMatches(rows, step.text);
      if (expected === previous) {
        // Nothing in the count line would change; type it without timing.
        await page.keyboard.press(step.key === " " ? "Space" : step.key);
        continue;
      }
      await page.evaluate((expectedText) => {
        const el = window.__kbCountEl;
        window.__kbKey = new Promise((resolve) => {
          let t0 = 0;
          addEventListener("keydown", (e) => (t0 = performance.now()), { capture: true, once: true });
          const obs = new MutationObserver(() => {
            if (!el.textContent.startsWith(expectedText)) return;
            obs.disconnect();
            const dom = performance.now();
            window.__kbBench.afterPaint((painted) => resolve({ dom: dom - t0, painted: painted - t0 }));
          });
          obs.observe(el, { characterData: true, childList: true, subtree: true });
        });
      }, `${expected} von `);
      await page.keyboard.press(step.key === " " ? "Space" : step.key);
      const r = await page.evaluate(() => window.__kbKey);
      samples.push({ ...r, text: step.text, listed: expected });
      previous = expected;
    }
  }
  return samples;
}
