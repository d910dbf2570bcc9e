#!/usr/bin/env node
// Benchmark of the data files and the journal in headless chromium against
// the test HTTP adapter:
//  1. CSV import of a generated 5,000-row file (8 sections, some repeated
//     numbers) with the articles page open, beside a baseline that writes the
//     same articles with one transaction per row and no page listening;
//  2. exportBackupJson and restoreBackupJson at 10,000 articles, 200,000
//     movements and 200 photos;
//  3. journal page render at 1,000 vs 200,000 movements.
// The file operations run in the page through a test-only bundle of the app's
// own modules (e2e/lib/bundle.mjs), since no page offers them yet.
// Prints medians beside their targets; it asserts nothing.
// Usage: node e2e/bench/data.mjs [--rounds N]
import assert from 'node:assert/strict';
import { missingPrerequisites, startServer } from '../lib/server.mjs';
import { launchFreshContext } from '../lib/browser.mjs';
import { eventually, SEARCH_PLACEHOLDER, waitForAppDb } from '../lib/app.mjs';
import { injectFiles } from '../lib/bundle.mjs';
import { median, ms, writeArticles, writeMovements } from './lib.mjs';

const IMPORT_ROWS = 5000;
const SECTIONS = 8;
const ARTICLES = 10000;
const SMALL_JOURNAL = 1000;
const LARGE_JOURNAL = 200000;
const PHOTOS = 200;
const argRounds = process.argv.indexOf('--rounds');
const ROUNDS = argRounds > 0 ? Number(process.argv[argRounds + 1]) : 5;
// Each restore rewrites 200,000 movements; fewer rounds keep the run short.
const BACKUP_ROUNDS = Math.min(ROUNDS, 2);

// The import file: own texts (some with ";", quotes and line feeds), every
// 97th row repeats an earlier number, every 250th has none.
function importCsv() {
  const words = ['Rohr', 'Platte', 'Flachstahl', 'Schraube', 'Mutter', 'Kabelbinder', 'Winkel', 'Dichtung'];
  const quote = (f) => (/[;"\n]/.test(f) ? `"${f.replace(/"/g, '""')}"` : f);
  const lines = ['Artikelnummer;Name;Sektion;Menge;Einheit;Mindestbestand;Lagerort;EK-Preis;VK-Preis;Lieferant;Gewicht (kg);Maße;Notiz'];
  const seen = new Set();
  let unique = 0;
  for (let i = 1; i <= IMPORT_ROWS; i++) {
    const w = words[i % SECTIONS];
    const repeat = i % 97 === 0;
    const nummer = repeat ? `I-${String(i - 50).padStart(5, '0')}` : i % 250 === 0 ? '' : `I-${String(i).padStart(5, '0')}`;
    if (nummer === '' || !seen.has(nummer)) unique++;
    seen.add(nummer);
    lines.push([
      nummer, `${w} Größe ${(i * 7919) % 10007} (${(i % 97) + 1} mm)`, `Lager ${w}`, String((i * 37) % 250).replace('.', ','),
      'Stück', i % 3 ? String((i * 13) % 60) : '', `Halle ${(i % 4) + 1}; Regal ${i % 50}`, ((i * 31) % 20000 / 100).toString().replace('.', ','),
      '', i % 2 ? 'Kunststoff-Nord GmbH' : '', '', i % 5 ? '' : `${i % 90} × ${i % 40} mm`, i % 10 ? '' : `Auftrag "${i % 911}"\nRückruf`,
    ].map(quote).join(';'));
  }
  return { text: '\uFEFF' + lines.join('\r\n'), unique };
}

// Runs in the page: empties the four data tables raw (the page is reloaded afterwards).
async function clearTables() {
  const req = (r) => new Promise((res, rej) => { r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
  const db = await req(indexedDB.open('kistenwart'));
  const tx = db.transaction(['sections', 'articles', 'movements', 'inventuren'], 'readwrite');
  for (const t of ['sections', 'articles', 'movements', 'inventuren']) tx.objectStore(t).clear();
  await new Promise((res, rej) => { tx.oncomplete = res; tx.onerror = () => rej(tx.error); });
  db.close();
}

// Runs in the page: the articles the import creates, written raw into a
// database of the same schema, one read-write transaction per row (article
// and, for a stock above 0, its movement). Returns the milliseconds taken.
async function baselineWrites(rows) {
  const req = (r) => new Promise((res, rej) => { r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
  const name = 'kistenwart-baseline';
  await req(indexedDB.deleteDatabase(name));
  const open = indexedDB.open(name, 30);
  open.onupgradeneeded = () => {
    const db = open.result;
    db.createObjectStore('sections', { keyPath: 'id', autoIncrement: true }).createIndex('name', 'name');
    const a = db.createObjectStore('articles', { keyPath: 'id', autoIncrement: true });
    for (const i of ['artikelnummer', 'name', 'sectionId']) a.createIndex(i, i);
    const m = db.createObjectStore('movements', { keyPath: 'id', autoIncrement: true });
    for (const i of ['articleId', 'typ', 'createdAt']) m.createIndex(i, i);
  };
  const db = await req(open);
  const t0 = performance.now();
  for (const row of rows) {
    const tx = db.transaction(['articles', 'movements'], 'readwrite');
    const now = new Date();
    const id = await req(tx.objectStore('articles').add({ ...row, bild: null, createdAt: now, updatedAt: now }));
    if (row.menge > 0) {
      tx.objectStore('movements').add({ articleId: id, label: `${row.artikelnummer} · ${row.name}`, einheit: row.einheit, delta: row.menge,
        neuerBestand: row.menge, typ: 'neu', notiz: 'Artikel angelegt', von: '', createdAt: new Date() });
    }
    await new Promise((res, rej) => { tx.oncomplete = res; tx.onerror = () => rej(tx.error); });
  }
  const took = performance.now() - t0;
  db.close();
  await req(indexedDB.deleteDatabase(name));
  return took;
}

// Runs in the page: imports the text through the app's own operation and
// times it, and the time until the open articles page lists every article.
async function timedImport({ text, expected }) {
  const countLine = () => [...document.querySelectorAll('main *')].find((el) => el.childElementCount === 0 && /^\d+ von \d+ Artikeln/.test(el.textContent));
  const t0 = performance.now();
  const result = await window.__kbFiles.importArticlesCsv(text);
  const imported = performance.now() - t0;
  const giveUp = performance.now() + 60000;
  await new Promise((resolve, reject) => {
    const poll = () => {
      const text = countLine()?.textContent ?? '';
      if (text.startsWith(`${expected} von ${expected} `)) resolve();
      else if (performance.now() > giveUp) reject(new Error(`articles page shows "${text.slice(0, 40)}", expected ${expected}; import gave ${JSON.stringify(result)}`));
      else requestAnimationFrame(poll);
    };
    poll();
  });
  return { result, imported, listed: performance.now() - t0 };
}

async function importRounds(page, url, csv) {
  const imports = [];
  const listed = [];
  const baselines = [];
  let rows = null;
  for (let i = 0; i < ROUNDS; i++) {
    await page.goto(url('/impressum'));
    await waitForAppDb(page);
    await page.evaluate(clearTables);
    await page.goto(url('/artikel'));
    await page.getByPlaceholder(SEARCH_PLACEHOLDER, { exact: true }).waitFor({ timeout: 60000 });
    await injectFiles(page);
    const r = await page.evaluate(timedImport, { text: csv.text, expected: csv.unique });
    assert.equal(r.result.angelegt, csv.unique);
    imports.push(r.imported);
    listed.push(r.listed);
    if (!rows) {
      rows = await page.evaluate(async () => {
        const req = (r) => new Promise((res, rej) => { r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
        const db = await req(indexedDB.open('kistenwart'));
        const all = await req(db.transaction('articles').objectStore('articles').getAll());
        db.close();
        return all.map(({ id, bild, createdAt, updatedAt, ...rest }) => rest);
      });
    }
    // The baseline on a page without live queries.
    await page.goto(url('/impressum'));
    baselines.push(await page.evaluate(baselineWrites, rows));
    console.log(`import round ${i + 1}: ${ms(r.imported)} (listed after ${ms(r.listed)}), baseline ${ms(baselines.at(-1))}`);
  }
  return { imported: median(imports), listed: median(listed), baseline: median(baselines), result: csv.unique };
}

// Runs in the page: JPEG photos (800 × 600, gradients with some grain, about the size of a
// shrunk camera photo) on the first `count` articles.
async function writePhotos(count) {
  const req = (r) => new Promise((res, rej) => { r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
  const canvas = new OffscreenCanvas(800, 600);
  const ctx = canvas.getContext('2d');
  const img = ctx.createImageData(800, 600);
  let seed = 7;
  for (let p = 0; p < 800 * 600; p++) {
    const x = p % 800;
    const y = (p / 800) | 0;
    const grain = ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 27) - 16;
    img.data.set([(x * 255) / 800 + grain, (y * 255) / 600 + grain, ((x + y) * 255) / 1400 + grain, 255], p * 4);
  }
  ctx.putImageData(img, 0, 0);
  const photo = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.85 });
  const db = await req(indexedDB.open('kistenwart'));
  const tx = db.transaction('articles', 'readwrite');
  const store = tx.objectStore('articles');
  for (let id = 1; id <= count; id++) {
    const a = await req(store.get(id));
    a.bild = photo.slice(0, photo.size, 'image/jpeg');
    store.put(a);
  }
  await new Promise((res, rej) => { tx.oncomplete = res; tx.onerror = () => rej(tx.error); });
  db.close();
  return photo.size;
}

async function backupRounds(page, url, rounds) {
  const exports = [];
  const restores = [];
  let size = 0;
  for (let i = 0; i < rounds; i++) {
    await page.goto(url('/impressum'));
    await injectFiles(page);
    const r = await page.evaluate(async () => {
      const f = window.__kbFiles;
      let t = performance.now();
      const text = await f.exportBackupJson();
      const exported = performance.now() - t;
      t = performance.now();
      await f.restoreBackupJson(text);
      return { exported, restored: performance.now() - t, size: text.length };
    });
    exports.push(r.exported);
    restores.push(r.restored);
    size = r.size;
    console.log(`backup round ${i + 1}: export ${ms(r.exported)}, restore ${ms(r.restored)}`);
  }
  return { exported: median(exports), restored: median(restores), size };
}

// Init script: once the journal's footer shows 300 rows, records the time
// since navigation start, after the frame that shows it.
function watchJournal() {
  const frame = () => {
    const footer = [...document.querySelectorAll('main p')].find((p) => p.textContent.startsWith('300 Bewegung(en)'));
    if (footer && document.querySelectorAll('main tbody tr').length === 300) {
      const shown = performance.now();
      const ch = new MessageChannel();
      ch.port1.onmessage = () => { window.__kbJournal = { shown, painted: performance.now() }; };
      requestAnimationFrame(() => ch.port2.postMessage(0));
      return;
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

async function journalLoads(page, url, loads) {
  const shown = [];
  const painted = [];
  for (let i = -2; i < loads; i++) {
    await page.goto(url('/bewegungen'));
    const r = await eventually(async () => {
      const v = await page.evaluate(() => window.__kbJournal);
      assert.ok(v, 'journal not rendered yet');
      return v;
    }, { timeout: 60000, interval: 50 });
    if (i < 0) continue;
    shown.push(r.shown);
    painted.push(r.painted);
  }
  return { shown: median(shown), painted: median(painted) };
}

async function main() {
  const problems = missingPrerequisites();
  if (problems.length) {
    for (const p of problems) console.log(`error: ${p}`);
    return 1;
  }
  const server = await startServer();
  const env = await launchFreshContext();
  const url = (p) => server.base + p;
  try {
    const page = env.context.pages()[0] ?? (await env.context.newPage());
    page.setDefaultTimeout(120000);
    await page.goto(url('/dashboard'));
    await waitForAppDb(page);

    const csv = importCsv();
    const imp = await importRounds(page, url, csv);

    await page.goto(url('/impressum'));
    await page.evaluate(clearTables);
    let t = Date.now();
    await page.evaluate(writeArticles, { articles: ARTICLES, sections: SECTIONS });
    let nextId = await page.evaluate(writeMovements, { firstId: 1, count: SMALL_JOURNAL, today: 0, articles: ARTICLES });
    console.log(`data: ${ARTICLES} articles, ${SMALL_JOURNAL} movements written in ${Date.now() - t} ms`);
    const page2 = await env.context.newPage();
    await page2.addInitScript(watchJournal);
    const small = await journalLoads(page2, url, ROUNDS);
    console.log(`journal at ${SMALL_JOURNAL}: ${ms(small.painted)}`);
    t = Date.now();
    nextId = await page.evaluate(writeMovements, { firstId: nextId, count: LARGE_JOURNAL - SMALL_JOURNAL, today: 0, articles: ARTICLES });
    console.log(`data: journal grown to ${nextId - 1} movements in ${Date.now() - t} ms`);
    const large = await journalLoads(page2, url, ROUNDS);
    console.log(`journal at ${LARGE_JOURNAL}: ${ms(large.painted)}`);
    await page2.close();

    const photoBytes = await page.evaluate(writePhotos, PHOTOS);
    const backup = await backupRounds(page, url, BACKUP_ROUNDS);

    const ratioImport = imp.imported / imp.baseline;
    const ratioListed = imp.listed / imp.baseline;
    const ratioJournal = large.painted / small.painted;
    console.log('');
    console.log(`CSV import, ${IMPORT_ROWS} rows (${imp.result} created), articles page open, median of ${ROUNDS}:`);
    console.log(`  importArticlesCsv                 ${ms(imp.imported)}   ${ratioImport.toFixed(2)}× baseline   target ≤ 1.5×   ${ratioImport <= 1.5 ? 'met' : 'MISSED'}`);
    console.log(`  until the page lists all of them  ${ms(imp.listed)}   ${ratioListed.toFixed(2)}× baseline`);
    console.log(`  baseline: one transaction per row, no page listening   ${ms(imp.baseline)}`);
    console.log(`backup, ${ARTICLES} articles, ${LARGE_JOURNAL} movements, ${PHOTOS} photos of ${(photoBytes / 1024).toFixed(0)} KiB, median of ${BACKUP_ROUNDS}:`);
    console.log(`  exportBackupJson   ${ms(backup.exported)}   (${(backup.size / 1048576).toFixed(1)} M characters)`);
    console.log(`  restoreBackupJson  ${ms(backup.restored)}`);
    console.log(`journal render (navigation start → 300 rows painted), median of ${ROUNDS} loads:`);
    console.log(`  ${SMALL_JOURNAL} movements     ${ms(small.painted)}   (in DOM ${ms(small.shown)})`);
    console.log(`  ${LARGE_JOURNAL} movements   ${ms(large.painted)}   (in DOM ${ms(large.shown)})`);
    console.log(`  ratio ${LARGE_JOURNAL}/${SMALL_JOURNAL}    ${ratioJournal.toFixed(2)}×   target ≤ 1.5×   ${ratioJournal <= 1.5 ? 'met' : 'MISSED'}`);
    return 0;
  } finally {
    await env.close();
    await server.stop();
  }
}

main().then(
  (code) => process.exit(code),
  (err) => {
    console.log(`error: ${err?.stack ?? err}`);
    process.exit(1);
  },
);
