// The movement journal after demo data, its CSV download, and the file
// operations the settings page will offer (article list download, CSV import
// of a Windows-1252 file), driven through a test-only bundle of the app's own
// modules while the articles page is open.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "./lib/harness.mjs";
import { articleRow, eventually, fixClock, loadDemoData, readTables, rowCells, SEARCH_PLACEHOLDER } from "./lib/app.mjs";
import { injectFiles } from "./lib/bundle.mjs";

// 00:30 in Berlin on the 15th is still the 14th in UTC: the file names take the UTC date.
const NOW = "2026-12-15T00:30:00+01:00";
const FOOTER = / Bewegung\(en\) · es werden die letzten 300 angezeigt$/;

const journalRows = (page) => page.locator("main tbody tr");

async function openJournal(page, url, rows) {
  await page.goto(url("/bewegungen"));
  await eventually(async () => assert.equal(await journalRows(page).count(), rows));
}

async function downloaded(page, start) {
  const [download] = await Promise.all([page.waitForEvent("download"), start()]);
  return { name: download.suggestedFilename(), bytes: readFileSync(await download.path()) };
}

// Splits a downloaded CSV: checks BOM and CR LF line ends, returns the lines.
function csvLines(bytes) {
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf], "file starts with the UTF-8 BOM");
  const text = bytes.subarray(3).toString("utf8");
  assert.ok(!text.endsWith("\r\n"), "no line end after the last line");
  assert.equal(text.replace(/\r\n/g, "").includes("\n"), false, "every line ends in CR LF");
  return text.split("\r\n");
}

test("the journal after demo data: 18 rows, a cancelled withdrawal books its counter-movement on top", async ({ page, context, url }) => {
  await fixClock(context, NOW);
  await loadDemoData(page, url);
  await openJournal(page, url, 18);
  assert.equal(await page.getByText(FOOTER).textContent(), "18 Bewegung(en) · es werden die letzten 300 angezeigt");

  const withdrawal = journalRows(page).filter({ hasText: "Auftrag 26-118" });
  assert.deepEqual(await rowCells(withdrawal), {
    Datum: "15.12.2026, 00:30", Artikel: "R-1001 · PVC-U Rohr DN 50", Typ: "Entnahme", Notiz: "Auftrag 26-118",
    Wer: "–", Menge: "-6 m", "Neuer Bestand": "36 m", "": "",
  });
  // "neu" movements offer no cancellation.
  assert.equal(await journalRows(page).filter({ hasText: "Neu angelegt" }).getByRole("button").count(), 0);

  const dialogs = [];
  page.once("dialog", (d) => {
    dialogs.push(d.message());
    d.accept();
  });
  await withdrawal.getByRole("button", { name: "Buchung stornieren (Gegenbuchung erstellen)" }).click();
  await eventually(async () => assert.equal(await journalRows(page).count(), 19));
  assert.deepEqual(dialogs, ["Buchung stornieren?\nR-1001 · PVC-U Rohr DN 50: -6 m\n\nEs wird eine Gegenbuchung (Korrektur) erstellt."]);
  assert.deepEqual(await rowCells(journalRows(page).first()), {
    Datum: "15.12.2026, 00:30", Artikel: "R-1001 · PVC-U Rohr DN 50", Typ: "Korrektur",
    Notiz: "Storno der Buchung vom 15.12.2026, 00:30", Wer: "–", Menge: "+6 m", "Neuer Bestand": "42 m", "": "",
  });
  const { articles } = await readTables(page, ["articles"]);
  assert.equal(articles.find((a) => a.artikelnummer === "R-1001").menge, 42);

  await page.getByRole("combobox", { name: "Typ" }).selectOption("korrektur");
  await page.getByPlaceholder("Artikel oder Notiz suchen …").fill("  STORNO ");
  await eventually(async () => assert.equal(await journalRows(page).count(), 1));
  assert.equal(await page.getByText(FOOTER).textContent(), "1 Bewegung(en) · es werden die letzten 300 angezeigt");
});

// A write to the articles from another window, raw; resolves with how long it took, or null after `ms`.
function timedArticleWrite(page, ms) {
  return page.evaluate(
    (ms) =>
      new Promise((resolve) => {
        const t0 = performance.now();
        const timer = setTimeout(() => resolve(null), ms);
        const open = indexedDB.open("kistenwart");
        open.onsuccess = () => {
          const db = open.result;
          const tx = db.transaction("articles", "readwrite");
          const store = tx.objectStore("articles");
          store.get(1).onsuccess = (e) => store.put(e.target.result);
          tx.oncomplete = () => {
            clearTimeout(timer);
            db.close();
            resolve(performance.now() - t0);
          };
        };
      }),
    ms,
  );
}

test("while the journal asks whether to cancel, another window's write to the articles is not held back", async ({ page, context, url }) => {
  await loadDemoData(page, url);
  await openJournal(page, url, 18);
  const other = await context.newPage();
  await other.goto(url("/impressum"));
  let waited;
  page.once("dialog", async (d) => {
    waited = await timedArticleWrite(other, 3000);
    await d.dismiss();
  });
  await journalRows(page).filter({ hasText: "Auftrag 26-118" }).getByRole("button", { name: "Buchung stornieren (Gegenbuchung erstellen)" }).click();
  await eventually(() => assert.notEqual(waited, undefined));
  assert.notEqual(waited, null, "the write in the other window waited until the question was answered");
  await openJournal(page, url, 18);
});

test("the journal and the article list download with their names and bytes", async ({ page, context, url }) => {
  await fixClock(context, NOW);
  await loadDemoData(page, url);
  await openJournal(page, url, 18);

  const journal = await downloaded(page, () => page.getByRole("button", { name: "CSV exportieren" }).click());
  assert.equal(journal.name, "kistenwart-bewegungen-2026-12-14.csv");
  const lines = csvLines(journal.bytes);
  assert.equal(lines[0], "Datum;Artikel;Typ;Menge;Einheit;Neuer Bestand;Wer;Notiz");
  assert.equal(lines.length, 19);
  assert.ok(lines.includes("15.12.2026, 00:30;R-1001 · PVC-U Rohr DN 50;Entnahme;-6;m;36;;Auftrag 26-118"), lines.join("\n"));

  await page.goto(url("/artikel"));
  await page.getByPlaceholder(SEARCH_PLACEHOLDER).waitFor();
  await injectFiles(page);
  const list = await downloaded(page, () =>
    page.evaluate(async () => {
      const f = window.__kbFiles;
      f.downloadFile(await f.exportArticlesCsv(), f.articlesCsvFileName(), f.CSV_MEDIA_TYPE);
    }),
  );
  assert.equal(list.name, "kistenwart-artikel-2026-12-14.csv");
  const rows = csvLines(list.bytes);
  assert.equal(rows[0], "Artikelnummer;Name;Sektion;Menge;Einheit;Mindestbestand;Lagerort;EK-Preis;VK-Preis;Lieferant;Gewicht (kg);Maße;Notiz");
  const { articles } = await readTables(page, ["articles"]);
  assert.equal(rows.length, articles.length + 1);
  assert.equal(rows[1], "R-1001;PVC-U Rohr DN 50;Rohre;36;m;15;Halle 1 · Regal A2;4,9;6,62;Kunststoff-Nord GmbH;;;");
});

test("a Windows-1252 CSV with umlauts imports with its umlauts, and the open articles page shows it", async ({ page, url }) => {
  await page.goto(url("/artikel"));
  await page.getByPlaceholder(SEARCH_PLACEHOLDER).waitFor();
  await injectFiles(page);
  // "Artikelnummer;Name;Sektion;Menge;Einheit;Preis\r\nM-1;Müller-Rohr „DN 50“;Größen;1,5;Stück;4,20 €\r\n" in Windows-1252.
  const text = "Artikelnummer;Name;Sektion;Menge;Einheit;Preis\r\nM-1;Müller-Rohr „DN 50“;Größen;1,5;Stück;4,20 €\r\nM-2;Maßband;Größen;0;Rolle;\r\n";
  const cp1252 = { "„": 0x84, "“": 0x93, "€": 0x80 };
  const bytes = [...text].map((c) => cp1252[c] ?? c.charCodeAt(0));
  assert.ok(bytes.every((b) => b < 256));
  const result = await page.evaluate(async (bytes) => {
    const f = window.__kbFiles;
    const file = new File([new Uint8Array(bytes)], "artikel.csv", { type: "text/csv" });
    return f.importArticlesCsv(await f.readTextFile(file));
  }, bytes);
  assert.deepEqual(result, { angelegt: 2, uebersprungen: 0 });

  const { articles, sections, movements } = await readTables(page, ["articles", "sections", "movements"]);
  assert.deepEqual(sections.map((s) => s.name), ["Größen"]);
  assert.deepEqual(articles.map((a) => [a.artikelnummer, a.name, a.einheit, a.menge, a.ekPreis]), [
    ["M-1", "Müller-Rohr „DN 50“", "Stück", 1.5, 4.2],
    ["M-2", "Maßband", "Rolle", 0, null],
  ]);
  assert.deepEqual(movements.map((m) => [m.label, m.typ, m.delta]), [["M-1 · Müller-Rohr „DN 50“", "neu", 1.5]]);
  await eventually(async () => assert.equal(await articleRow(page, "M-1").count(), 1));
  assert.match(await articleRow(page, "M-1").textContent(), /Müller-Rohr „DN 50“/);
});
