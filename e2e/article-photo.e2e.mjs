// Article photo across edits: kept when another field is saved, gone after
// "Foto entfernen" and "Speichern". Needs real Blobs, so it runs in the browser.
import assert from 'node:assert/strict';
import { test } from './lib/harness.mjs';
import { articleRecord, articleRow, dialog, eventually, field, makeTestPng, readTables, storedPhoto, writeTables } from './lib/app.mjs';

// SHA-256 of the photo stored with the article of that number; null without one.
const photoDigest = async (page, artikelnummer) => (await storedPhoto(page, artikelnummer))?.sha256 ?? null;

async function openEdit(page) {
  await articleRow(page, 'F-1').getByRole('button', { name: 'Bearbeiten', exact: true }).click();
  const form = dialog(page, 'Artikel bearbeiten');
  await form.waitFor();
  return form;
}

async function save(form) {
  await form.getByRole('button', { name: 'Speichern', exact: true }).click();
  await form.waitFor({ state: 'detached' });
}

test('a photo survives an edit of another field; "Foto entfernen" and "Speichern" store none', async ({ page, url }) => {
  await page.goto(url('/artikel'));
  await writeTables(page, {
    sections: [{ id: 1, name: 'Platten', farbe: '#fbbf24', createdAt: '2026-12-01T08:00:00+01:00' }],
    articles: [articleRecord({ id: 1, artikelnummer: 'F-1', name: 'Foto-Platte', menge: 4, einheit: 'Platte' })],
  });
  await page.reload();
  await articleRow(page, 'F-1').waitFor();
  const png = await makeTestPng(page);

  // Add a photo through the form.
  let form = await openEdit(page);
  const chooser = page.waitForEvent('filechooser');
  await form.getByRole('button', { name: 'Foto aufnehmen / wählen' }).click();
  await (await chooser).setFiles({ name: 'gross.png', mimeType: 'image/png', buffer: png });
  await form.getByRole('button', { name: 'Foto entfernen' }).waitFor();
  await save(form);
  await articleRow(page, 'F-1').getByRole('img', { name: 'Foto-Platte' }).waitFor();
  const stored = await eventually(async () => {
    const digest = await photoDigest(page, 'F-1');
    assert.match(String(digest), /^[0-9a-f]{64}$/, 'photo stored');
    return digest;
  });

  // Another field changes; the photo stays byte for byte.
  form = await openEdit(page);
  await form.getByRole('img', { name: 'Foto-Platte' }).waitFor();
  await field(form, 'Lagerort').fill('Halle 2 · Fach B9');
  await save(form);
  await eventually(async () => {
    const { articles } = await readTables(page, ['articles']);
    assert.equal(articles[0].lagerort, 'Halle 2 · Fach B9');
  });
  assert.equal(await photoDigest(page, 'F-1'), stored, 'photo unchanged by the edit');
  await articleRow(page, 'F-1').getByRole('img', { name: 'Foto-Platte' }).waitFor();

  // Removing it and saving stores none.
  form = await openEdit(page);
  await form.getByRole('button', { name: 'Foto entfernen' }).click();
  await form.getByRole('button', { name: 'Foto aufnehmen / wählen' }).waitFor();
  await save(form);
  await eventually(async () => assert.equal(await photoDigest(page, 'F-1'), null, 'photo removed'));
  const { articles, movements } = await readTables(page, ['articles', 'movements']);
  assert.deepEqual(
    { bild: articles[0].bild, menge: articles[0].menge, lagerort: articles[0].lagerort },
    { bild: null, menge: 4, lagerort: 'Halle 2 · Fach B9' },
  );
  assert.deepEqual(movements, [], 'edits write no movement');
  assert.equal(await articleRow(page, 'F-1').getByRole('img', { name: 'Foto-Platte' }).count(), 0);
});
