// The settings page in Chromium: a backup saved, all data deleted through the
// danger zone and the backup restored through the file input; refusals of a
// foreign JSON file and of a CSV without rows; an article list exported and
// imported into an empty profile.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "./lib/harness.mjs";
import { eventually, loadDemoData, readTables, statCard, NBSP } from "./lib/app.mjs";
import { launchFreshContext } from "./lib/browser.mjs";

async function openSettings(page, url) {
  await page.goto(url("/einstellungen"));
  await page.getByRole("heading", { name: "Gefahrenzone" }).waitFor();
}

async function download(page, caption) {
  const [file] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: caption }).click()]);
  return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// Answers the next dialogs in order (true = OK) and records their texts.
function answer(page, answers) {
  const seen = [];
  const handler = (d) => {
    seen.push(d.message());
    const yes = answers.shift() ?? false;
    if (yes) d.accept();
    else d.dismiss();
  };
  page.on("dialog", handler);
  return seen;
}

const pick = (page, testId, name, buffer) =>
  page.getByTestId(testId).setInputFiles({ name, mimeType: "application/octet-stream", buffer });

const counts = async (page) => {
  const t = await readTables(page, ["sections", "articles", "movements", "inventuren"]);
  return [t.sections.length, t.articles.length, t.movements.length, t.inventuren.length];
};

test("backup, delete everything, restore: the dashboard shows the demo figures again", async ({ page, url }) => {
  await loadDemoData(page, url);
  await openSettings(page, url);
  const backup = await download(page, "Sicherung (JSON)");
  assert.match(backup.name, /^kistenwart-sicherung-\d{4}-\d{2}-\d{2}\.json$/);
  const before = await readTables(page, ["sections", "articles", "movements"]);

  const dialogs = answer(page, [true, true, true]);
  await page.getByRole("button", { name: "Alle Daten löschen" }).click();
  await page.getByText("Alle Daten wurden gelöscht.").waitFor();
  assert.deepEqual(await counts(page), [0, 0, 0, 0]);
  await page.getByText("Noch keine Sektionen angelegt.").waitFor();

  await pick(page, "restore-file", backup.name, backup.bytes);
  await page.getByText("Sicherung erfolgreich wiederhergestellt. ✓").waitFor();
  assert.deepEqual(dialogs, [
    "Wirklich ALLE Daten löschen? (Sektionen, Artikel, Bewegungen, Inventuren)",
    "Letzte Warnung: Das kann nicht rückgängig gemacht werden. Vorher ggf. eine JSON-Sicherung exportieren!",
    "Achtung: Die Wiederherstellung ERSETZT alle vorhandenen Daten (Sektionen, Artikel, Bewegungen, Inventuren). Fortfahren?",
  ]);
  const after = await readTables(page, ["sections", "articles", "movements"]);
  assert.deepEqual(after, before);

  await page.getByRole("link", { name: "Dashboard" }).click();
  await eventually(async () => {
    assert.match(await statCard(page, "Lagerwert", "Menge × EK-Preis").textContent(), new RegExp(`4\\.111,00${NBSP}€`));
    assert.match(await statCard(page, "Artikel", "in 4 Sektionen").textContent(), /14/);
  });
});

test("a foreign JSON file and a CSV with only a header are refused with their alerts; nothing changes", async ({ page, url }) => {
  await loadDemoData(page, url);
  await openSettings(page, url);
  const before = await counts(page);
  const dialogs = answer(page, [true, true]);
  await pick(page, "restore-file", "fremd.json", Buffer.from(JSON.stringify({ app: "anders", version: 2 })));
  await eventually(() => assert.equal(dialogs.length, 2));
  await pick(page, "csv-file", "leer.csv", Buffer.from("Artikelnummer;Name;Sektion\r\n"));
  await eventually(() => assert.equal(dialogs.length, 3));
  assert.deepEqual(dialogs.slice(1), [
    "Import fehlgeschlagen: Das ist keine gültige Kistenbote-Sicherung.",
    "CSV-Import fehlgeschlagen: Die CSV enthält keine Datenzeilen.",
  ]);
  assert.deepEqual(await counts(page), before);
});

test("an exported article list imported into an empty profile recreates the articles", async ({ page, context, url }) => {
  await loadDemoData(page, url);
  await openSettings(page, url);
  const list = await download(page, "Artikelliste (CSV)");
  assert.match(list.name, /^kistenwart-artikel-\d{4}-\d{2}-\d{2}\.csv$/);
  const { articles: source, sections: sourceSections } = await readTables(page, ["articles", "sections"]);

  answer(page, [true, true]);
  await page.getByRole("button", { name: "Alle Daten löschen" }).click();
  await page.getByText("Alle Daten wurden gelöscht.").waitFor();
  await pick(page, "csv-file", list.name, list.bytes);
  await page.getByText("14 Artikel aus CSV importiert. ✓").waitFor();

  const { articles, sections } = await readTables(page, ["articles", "sections"]);
  const fields = (a, names) => ({
    ...Object.fromEntries(
      ["artikelnummer", "name", "menge", "einheit", "mindestbestand", "lagerort", "ekPreis", "vkPreis", "lieferant", "gewicht", "masse", "notiz"].map(
        (k) => [k, a[k]],
      ),
    ),
    sektion: names.get(a.sectionId),
  });
  const byId = (list) => new Map(list.map((s) => [s.id, s.name]));
  assert.deepEqual(
    articles.map((a) => fields(a, byId(sections))),
    source.map((a) => fields(a, byId(sourceSections))),
  );
});

test("a CSV saved as Windows-1252 imports through the file input with its umlauts", async ({ page, url }) => {
  await openSettings(page, url);
  const text = "Artikelnummer;Name;Sektion;Menge;Einheit\r\nM-1;Müller-Rohr;Größen;2;Stück\r\n";
  await pick(page, "csv-file", "artikel.csv", Buffer.from(text, "latin1"));
  await page.getByText("1 Artikel aus CSV importiert. ✓").waitFor();
  await page.getByText("Größen").waitFor();
  const { articles } = await readTables(page, ["articles"]);
  assert.deepEqual(articles.map((a) => [a.artikelnummer, a.name, a.menge]), [["M-1", "Müller-Rohr", 2]]);
});

test("a backup whose movements lack their texts restores, and searching the journal still works", async ({ page, url }) => {
  const errors = [];
  page.on("pageerror", (err) => errors.push(err.message));
  const t = "2026-12-14T09:30:00.000Z";
  const backup = {
    app: "kistenwart",
    version: 2,
    sections: [{ id: 1, name: "Rohre", farbe: "#fbbf24", createdAt: t }],
    articles: [{ id: 1, artikelnummer: "R-1", name: "Rohr", sectionId: 1, menge: 5, einheit: "m", createdAt: t, updatedAt: t, bildDataUrl: null }],
    movements: [
      { id: 1, articleId: 1, label: "R-1 · Rohr", einheit: "m", delta: 5, neuerBestand: 5, typ: "neu", createdAt: t },
      { id: 2, articleId: 1, label: null, einheit: "m", delta: 1, neuerBestand: 6, typ: "zugang", notiz: "Lieferung Nord", von: null, createdAt: t },
    ],
  };
  await openSettings(page, url);
  answer(page, [true]);
  await pick(page, "restore-file", "sicherung.json", Buffer.from(JSON.stringify(backup)));
  await page.getByText("Sicherung erfolgreich wiederhergestellt. ✓").waitFor();
  const { movements } = await readTables(page, ["movements"]);
  assert.deepEqual(movements.map((m) => [m.label, m.notiz, m.von]), [["R-1 · Rohr", "", ""], ["", "Lieferung Nord", ""]]);

  await page.getByRole("link", { name: "Bewegungen" }).click();
  const search = page.getByPlaceholder("Artikel oder Notiz suchen …");
  for (const [typed, shown] of [["rohr", "R-1 · Rohr"], ["nord", "Lieferung Nord"]]) {
    await search.fill(typed);
    await page.getByText(shown).first().waitFor();
  }
  assert.deepEqual(errors, []);
});

// Pushes a table's key generator to its end, as a file with an id of 2^53 did
// before restores stopped at 2^52: the record added with that key is deleted again.
const USE_UP_SECTIONS = `new Promise((done, fail) => {
  const open = indexedDB.open("kistenwart");
  open.onerror = () => fail(open.error);
  open.onsuccess = () => {
    const tx = open.result.transaction("sections", "readwrite");
    const store = tx.objectStore("sections");
    store.add({ id: 2 ** 53 }).onsuccess = () => store.delete(2 ** 53);
    tx.oncomplete = () => { open.result.close(); done(); };
    tx.onerror = () => fail(tx.error);
  };
})`;

// A dialog's text, waited for among those seen from `from` on.
const dialogAfter = async (dialogs, from, wanted) => {
  await eventually(() => assert.ok(dialogs.slice(from).includes(wanted), `dialogs: ${JSON.stringify(dialogs.slice(from))}`));
};

test("ids above 2^52, an id read as its neighbour and a day or hour that does not exist are refused; two numbers before 2^52 two creations work, the third is refused as used up, and every own backup restores", async ({ page, url, base }) => {
  const t = "2026-12-14T09:30:00.000Z";
  const section = { id: 1, name: "Rohre", farbe: "#fbbf24", createdAt: t };
  const file = (sections, text = (s) => s, more = {}) => Buffer.from(text(JSON.stringify({ app: "kistenwart", sections, ...more })));
  await openSettings(page, url);
  const dialogs = answer(page, Array(40).fill(true));
  const place = "Import fehlgeschlagen: Die Sicherung enthält einen ungültigen Eintrag: Liste „sections“, Position 1: ";
  const refused = [
    [file([{ ...section, id: 2 ** 52 + 1 }]), `„id“ ist keine gültige Nummer (ganze Zahl von 1 bis ${2 ** 52}).`],
    [file([section], (s) => s.replace('"id":1', '"id":9007199254740993')), `„id“ 9007199254740993 ist keine gültige Nummer (ganze Zahl von 1 bis ${2 ** 52}).`],
    [file([{ ...section, createdAt: "2026-02-30T10:00:00.000Z" }]), "„createdAt“ nennt einen Tag, den es nicht gibt (2026-02-30T10:00:00.000Z)."],
    [file([{ ...section, createdAt: "2026-12-14T24:00:00.000Z" }]), "„createdAt“ nennt eine Uhrzeit, die es nicht gibt (2026-12-14T24:00:00.000Z)."],
  ];
  for (const [i, [bytes]] of refused.entries()) {
    await pick(page, "restore-file", "sicherung.json", bytes);
    await eventually(() => assert.equal(dialogs.length, 2 * (i + 1)));
  }
  assert.deepEqual(dialogs.filter((_, i) => i % 2 === 1), refused.map(([, problem]) => place + problem));
  assert.deepEqual(await counts(page), [0, 0, 0, 0]);

  // Sections and articles end two numbers before the largest id a restore takes.
  const last = 2 ** 52 - 2;
  const article = { id: last, artikelnummer: "R-1", name: "Rohr", sectionId: last, menge: 5, einheit: "m", createdAt: t, updatedAt: t, bildDataUrl: null };
  await pick(page, "restore-file", "sicherung.json", file([{ ...section, id: last }], undefined, { articles: [article] }));
  await page.getByText("Sicherung erfolgreich wiederhergestellt. ✓").waitFor();
  const ids = async () => {
    const { sections, articles } = await readTables(page, ["sections", "articles"]);
    return [sections.map((s) => s.id), articles.map((a) => a.id)];
  };
  // The program's own backup restores into this profile and leaves it as it was.
  const backups = [];
  const ownBackupRestores = async () => {
    const held = await readTables(page, ["sections", "articles", "movements", "inventuren"]);
    const backup = await download(page, "Sicherung (JSON)");
    const seen = dialogs.length;
    await pick(page, "restore-file", backup.name, backup.bytes);
    await eventually(() => assert.equal(dialogs.length, seen + 1));
    await page.getByText("Sicherung erfolgreich wiederhergestellt. ✓").first().waitFor();
    assert.deepEqual(await readTables(page, ["sections", "articles", "movements", "inventuren"]), held);
    backups.push(backup);
  };

  const name = page.getByPlaceholder("Neue Sektion, z. B. Rohre");
  for (const [typed, expected] of [["Platten", [last, last + 1]], ["Fittings", [last, last + 1, last + 2]]]) {
    await name.fill(typed);
    await page.getByRole("button", { name: "Anlegen" }).click();
    await eventually(async () => assert.deepEqual((await ids())[0], expected));
    await ownBackupRestores();
  }
  let seen = dialogs.length;
  await name.fill("Kabel");
  await page.getByRole("button", { name: "Anlegen" }).click();
  await dialogAfter(dialogs, seen, "Sektion nicht angelegt: Es können keine neuen Sektionen angelegt werden: die Nummern sind aufgebraucht.");
  assert.deepEqual(await ids(), [[last, last + 1, last + 2], [last]]);
  await ownBackupRestores();

  // An import of three rows is refused as a whole, and the engine gives its numbers back: two single rows follow.
  const rows = (...numbers) => Buffer.from(["Artikelnummer;Name;Sektion;Menge", ...numbers.map((n) => `${n};Neu;Rohre;0`)].join("\r\n"));
  seen = dialogs.length;
  await pick(page, "csv-file", "artikel.csv", rows("C-1", "C-2", "C-3"));
  await dialogAfter(dialogs, seen, "CSV-Import fehlgeschlagen: Es können keine neuen Artikel angelegt werden: die Nummern sind aufgebraucht.");
  for (const n of ["C-1", "C-2"]) {
    await pick(page, "csv-file", "artikel.csv", rows(n));
    await page.getByText("1 Artikel aus CSV importiert. ✓").first().waitFor();
    await ownBackupRestores();
  }
  assert.deepEqual((await ids())[1], [last, last + 1, last + 2]);

  // A generator at the engine's own end (a profile an older build numbered there) is named the same way.
  await page.evaluate(USE_UP_SECTIONS);
  seen = dialogs.length;
  await name.fill("Schläuche");
  await page.getByRole("button", { name: "Anlegen" }).click();
  await dialogAfter(dialogs, seen, "Sektion nicht angelegt: Es können keine neuen Sektionen angelegt werden: die Nummern sind aufgebraucht.");

  // Every one of those backups restores into a fresh profile too, as it was written.
  const fresh = await launchFreshContext();
  try {
    const other = await fresh.context.newPage();
    await openSettings(other, (p) => base + p);
    answer(other, Array(backups.length).fill(true));
    for (const backup of backups) {
      await pick(other, "restore-file", backup.name, backup.bytes);
      await other.getByText("Sicherung erfolgreich wiederhergestellt. ✓").first().waitFor();
      const written = JSON.parse(backup.bytes.toString("utf8"));
      await eventually(async () => {
        const { sections, articles } = await readTables(other, ["sections", "articles"]);
        assert.deepEqual([sections.map((s) => s.id), articles.map((a) => a.id)], [written.sections.map((s) => s.id), written.articles.map((a) => a.id)]);
      });
    }
  } finally {
    await fresh.close();
  }
}, { timeout: 120000 });
