// Article form: creating an article with a section made on the spot and a large photo.
import assert from 'node:assert/strict';
import { test } from './lib/harness.mjs';
import { articleRow, dialog, eventually, field, fixClock, makeTestPng, readTables, rowCells, storedPhotoSize } from './lib/app.mjs';

test('new article with a section made from the form and a 2000 × 1000 photo stored as JPEG of at most 800 px', async ({ page, context, url }) => {
  await fixClock(context, '2026-12-15T11:00:00+01:00');
  await page.goto(url('/artikel'));
  await page.getByText('Noch keine Artikel – leg den ersten an!', { exact: true }).waitFor();
  const png = await makeTestPng(page);

  await page.getByRole('button', { name: 'Neuer Artikel', exact: true }).click();
  const form = dialog(page, 'Neuer Artikel');
  await form.waitFor();
  await field(form, 'Name *').fill('Foto-Platte');

  // Without any section the form refuses and points at "Neu".
  await form.getByRole('button', { name: 'Anlegen', exact: true }).click();
  await form.getByText('Bitte zuerst eine Sektion anlegen (Button „Neu").', { exact: true }).waitFor();

  page.once('dialog', (d) => {
    assert.equal(d.type(), 'prompt');
    assert.equal(d.message(), 'Name der neuen Sektion:');
    d.accept('  Platten  ');
  });
  await form.getByRole('button', { name: 'Neu', exact: true }).click();
  await eventually(async () => {
    const section = field(form, 'Sektion *');
    const chosen = await section.evaluate((s) => s.options[s.selectedIndex]?.textContent);
    assert.equal(chosen, 'Platten');
  });

  await field(form, 'Artikelnummer').fill(' F-100 ');
  await field(form, 'Anfangsbestand').fill('5');
  await field(form, 'Einheit').selectOption('Platte');
  await field(form, 'Mindestbestand').fill('2,5');

  const chooser = page.waitForEvent('filechooser');
  await form.getByRole('button', { name: 'Foto aufnehmen / wählen' }).click();
  await (await chooser).setFiles({ name: 'gross.png', mimeType: 'image/png', buffer: png });
  await form.getByRole('button', { name: 'Foto ändern' }).waitFor();
  await form.getByRole('button', { name: 'Foto entfernen' }).waitFor();
  await form.getByRole('img', { name: 'Foto-Platte' }).waitFor();

  await form.getByRole('button', { name: 'Anlegen', exact: true }).click();
  await form.waitFor({ state: 'detached' });

  const row = articleRow(page, 'F-100');
  await row.getByRole('img', { name: 'Foto-Platte' }).waitFor();
  assert.equal((await rowCells(row)).Bestand, '5 Platte');

  const { sections, articles, movements } = await readTables(page, ['sections', 'articles', 'movements']);
  assert.deepEqual(sections.map((s) => s.name), ['Platten']);
  assert.equal(articles.length, 1);
  const a = articles[0];
  assert.deepEqual(
    { artikelnummer: a.artikelnummer, name: a.name, sectionId: a.sectionId, menge: a.menge, einheit: a.einheit, mindestbestand: a.mindestbestand },
    { artikelnummer: 'F-100', name: 'Foto-Platte', sectionId: sections[0].id, menge: 5, einheit: 'Platte', mindestbestand: 2.5 },
  );
  assert.equal(a.bild?.blob, true, 'photo stored as a Blob');
  assert.equal(a.bild.type, 'image/jpeg');
  assert.equal(a.bild.head.slice(0, 6), 'ffd8ff', 'JPEG signature');
  assert.ok(a.bild.size < png.length, 'smaller than the picked PNG');
  assert.deepEqual(await storedPhotoSize(page, 'F-100'), { width: 800, height: 400, type: 'image/jpeg' });

  assert.deepEqual(
    movements.map((m) => ({ articleId: m.articleId, typ: m.typ, delta: m.delta, neuerBestand: m.neuerBestand, label: m.label })),
    [{ articleId: a.id, typ: 'neu', delta: 5, neuerBestand: 5, label: 'F-100 · Foto-Platte' }],
  );
});
