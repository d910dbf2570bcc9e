// Print windows: the reorder list from the dashboard (its document, rows and
// escaping) and the article label from the detail view.
import assert from 'node:assert/strict';
import { test } from './lib/harness.mjs';
import { articleRecord, articleRow, dialog, fixClock, writeTables } from './lib/app.mjs';

// Keeps popups from blocking on print and records what the page asked for:
// the window.open arguments, the markup written into the window, print calls.
// `inClick` tells whether the window was asked for while the click was still
// being dispatched: the desktop web view refuses it any later.
function spyOnPrintWindows() {
  const open = window.open;
  window.__kbPrint = [];
  let inClick = false;
  window.addEventListener('click', () => (inClick = true), true);
  window.addEventListener('click', () => (inClick = false));
  window.open = function (...args) {
    const w = open.apply(this, args);
    const rec = { args, html: '', printed: 0, inClick };
    window.__kbPrint.push(rec);
    if (w) {
      w.print = () => {
        rec.printed++;
      };
      const doc = w.document;
      const write = doc.write;
      doc.write = function (...parts) {
        rec.html += parts.join('');
        return write.apply(this, parts);
      };
    }
    return w;
  };
}

test('reorder list popup: rows of all critical articles with order quantities, record texts escaped', async ({ page, context, url }) => {
  await fixClock(context, '2026-12-15T09:00:00+01:00');
  await context.addInitScript(spyOnPrintWindows);
  await page.goto(url('/dashboard'));
  await page.getByRole('heading', { name: 'Willkommen bei Kistenbote!' }).waitFor();
  await writeTables(page, {
    sections: [{ id: 1, name: 'Rohre & <Fittings>', farbe: '#fbbf24', createdAt: '2026-12-01T08:00:00+01:00' }],
    articles: [
      articleRecord({ id: 1, artikelnummer: 'R-<1>', name: 'Rohr "DN 50" <b>fett</b> & Co', notiz: "Kunde's <i>Eilt</i>", einheit: 'm', menge: 12, mindestbestand: 15, lagerort: 'Halle "A" & <B>' }),
      articleRecord({ id: 2, artikelnummer: 'OK-2', name: 'Genug da', menge: 50, mindestbestand: 10 }),
      articleRecord({ id: 3, artikelnummer: 'X-3', name: 'Platte ohne Notiz', sectionId: 99, einheit: 'Platte', menge: 1234.5, mindestbestand: 2000 }),
      articleRecord({ id: 4, artikelnummer: 'Z-4', name: 'Nullbestand', menge: 0, mindestbestand: 0 }),
      articleRecord({ id: 5, artikelnummer: 'N-5', name: 'Ohne Minimum', menge: 0, mindestbestand: null }),
    ],
  });
  await page.reload();

  const popupEvent = context.waitForEvent('page');
  await page.getByRole('button', { name: 'Bestellliste drucken', exact: true }).click();
  const popup = await popupEvent;
  await popup.waitForLoadState('load');

  const [rec] = await page.evaluate(() => window.__kbPrint);
  assert.deepEqual(rec.args, ['', '_blank', 'width=820,height=900']);
  await popup.waitForFunction(() => document.readyState === 'complete');
  assert.equal((await page.evaluate(() => window.__kbPrint))[0].printed, 1, 'prints itself once on load');

  // The markup as written: record texts escaped, apostrophe left alone.
  const html = rec.html;
  assert.match(html, /^<!doctype html>/i);
  assert.match(html, /<title>Bestellliste<\/title>/);
  for (const escaped of [
    'R-&lt;1&gt;',
    'Rohr &quot;DN 50&quot; &lt;b&gt;fett&lt;/b&gt; &amp; Co',
    'Kunde\'s &lt;i&gt;Eilt&lt;/i&gt;',
    'Rohre &amp; &lt;Fittings&gt;',
    'Halle &quot;A&quot; &amp; &lt;B&gt;',
  ]) {
    assert.ok(html.includes(escaped), `escaped in the markup: ${escaped}`);
  }

  const doc = await popup.evaluate(() => {
    const text = (el) => el.textContent.replace(/\s+/g, ' ').trim();
    return {
      lang: document.documentElement.lang,
      title: document.title,
      h1: text(document.querySelector('h1')),
      sub: text(document.querySelector('.sub')),
      rules: [...document.styleSheets].flatMap((s) => [...s.cssRules].map((r) => r.selectorText)),
      head: [...document.querySelectorAll('thead th')].map((th) => [text(th), th.classList.contains('r')]),
      rows: [...document.querySelectorAll('tbody tr')].map((tr) =>
        [...tr.children].map((td) => ({
          text: text(td),
          r: td.classList.contains('r'),
          elements: [...td.querySelectorAll('*')].map((e) => e.tagName.toLowerCase()),
          note: td.querySelector('small') ? [text(td.querySelector('small')), td.querySelector('small').getAttribute('style')] : null,
        })),
      ),
    };
  });
  assert.equal(doc.lang, 'de');
  assert.equal(doc.title, 'Bestellliste');
  assert.equal(doc.h1, 'Bestellliste');
  assert.equal(
    doc.sub,
    'Kistenbote · Dienstag, 15. Dezember 2026 · 3 Artikel unter Mindestbestand (Vorschlag: Auffüllen auf das Doppelte des Mindestbestands)',
  );
  assert.deepEqual(doc.rules, ['body', 'h1', '.sub', 'table', 'th, td', 'th', '.r', '.etikett', '.nr', '.name', '.ort']);
  assert.deepEqual(doc.head, [
    ['Artikelnr.', false],
    ['Artikel', false],
    ['Sektion', false],
    ['Bestand', true],
    ['Mindestbestand', true],
    ['Bestellmenge', true],
    ['Lagerort', false],
  ]);

  // Critical articles in id order; order quantity = 2 × minimum − stock, at least 0.
  const cells = doc.rows.map((row) => row.map((c) => c.text));
  assert.deepEqual(cells, [
    ['R-<1>', 'Rohr "DN 50" <b>fett</b> & Co' + "Kunde's <i>Eilt</i>", 'Rohre & <Fittings>', '12 m', '15 m', '18 m', 'Halle "A" & <B>'],
    ['X-3', 'Platte ohne Notiz', '', '1.234,5 Platte', '2.000 Platte', '2.765,5 Platte', ''],
    ['Z-4', 'Nullbestand', 'Rohre & <Fittings>', '0 Stück', '0 Stück', '0 Stück', ''],
  ]);
  for (const row of doc.rows) {
    assert.deepEqual(row.map((c) => c.r), [false, false, false, true, true, true, false], 'right-aligned stock columns');
    assert.deepEqual(row[5].elements, ['b'], 'order quantity in bold');
    assert.deepEqual(row[6].elements, [], 'no markup from the storage location');
  }
  assert.deepEqual(doc.rows[0][1].elements, ['br', 'small'], 'name, line break, note — no tags from the texts');
  assert.deepEqual(doc.rows[0][1].note, ["Kunde's <i>Eilt</i>", 'color:#666']);
  assert.deepEqual(doc.rows[1][1].elements, [], 'empty note: no second line');
});

test('label: the first click opens the window inside the click, the QR code follows', async ({ page, context, url }) => {
  await context.addInitScript(spyOnPrintWindows);
  await page.goto(url('/dashboard'));
  await page.getByRole('heading', { name: 'Willkommen bei Kistenbote!' }).waitFor();
  await writeTables(page, {
    sections: [{ id: 1, name: 'Kleinteile', farbe: '#fbbf24', createdAt: '2026-12-01T08:00:00+01:00' }],
    articles: [articleRecord({ id: 1, artikelnummer: 'K-<4>', name: 'Kabel & "Binder"', lagerort: 'Schrank <D2>' })],
  });
  await page.goto(url('/artikel'));
  await articleRow(page, 'K-<4>').getByTitle('Details & Historie anzeigen').first().click();
  const detail = dialog(page, 'Kabel & "Binder"');

  const popupEvent = context.waitForEvent('page');
  await detail.getByRole('button', { name: 'Etikett drucken' }).click();
  const popup = await popupEvent;
  await popup.waitForFunction(() => !!document.querySelector('.etikett > svg'));
  await popup.waitForFunction(() => document.readyState === 'complete');

  const [rec, ...more] = await page.evaluate(() => window.__kbPrint);
  assert.equal(more.length, 0, 'one window per click');
  assert.deepEqual(rec.args, ['', '_blank', 'width=420,height=560']);
  assert.equal(rec.inClick, true, 'the window is asked for inside the click, before the QR writer has loaded');
  assert.equal(rec.printed, 1, 'prints itself once on load');
  const label = await popup.evaluate(() => ({
    title: document.title,
    blocks: [...document.querySelector('.etikett').children].map((c) => (c.tagName === 'svg' ? 'svg' : [c.className, c.textContent])),
    qr: [document.querySelector('svg').getAttribute('width'), document.querySelector('svg').getAttribute('height')],
  }));
  assert.deepEqual(label, {
    title: 'Etikett K-<4>',
    blocks: ['svg', ['nr', 'K-<4>'], ['name', 'Kabel & "Binder"'], ['ort', 'Schrank <D2>']],
    qr: ['190', '190'],
  });
});
