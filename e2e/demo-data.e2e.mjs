// Demo data started from two windows at once: the runs do not interleave, so
// the second finds the first one's sections and articles and only books again.
import assert from 'node:assert/strict';
import { test } from './lib/harness.mjs';
import { eventually, readTables } from './lib/app.mjs';

test('"Beispieldaten laden" pressed in two windows at once stores one demo set and eight bookings', async ({ page, context, url }) => {
  const other = await context.newPage();
  const welcome = (p) => p.getByRole('button', { name: 'Beispieldaten laden', exact: true });
  for (const p of [page, other]) {
    await p.goto(url('/dashboard'));
    await welcome(p).waitFor();
  }
  // Clicked from script in both pages at once: a pointer click waits for each
  // page in turn, long enough for the first run to finish.
  const press = () => [...document.querySelectorAll('button')].find((b) => b.textContent === 'Beispieldaten laden').click();
  await Promise.all([page.evaluate(press), other.evaluate(press)]);

  await eventually(async () => {
    const { movements } = await readTables(page, ['movements']);
    assert.equal(movements.length, 22);
  }, { timeout: 20000 });
  const { sections, articles, movements } = await readTables(page, ['sections', 'articles', 'movements']);
  assert.deepEqual(sections.map((s) => s.name), ['Rohre', 'Platten', 'Eisen & Stahl', 'Schrauben & Kleinteile']);
  assert.equal(articles.length, 14);
  assert.equal(new Set(articles.map((a) => a.artikelnummer)).size, 14);
  assert.deepEqual(movements.slice(0, 14).map((m) => m.typ), Array(14).fill('neu'));
  const stock = Object.fromEntries(articles.map((a) => [a.artikelnummer, a.menge]));
  assert.deepEqual([stock['R-1001'], stock['P-2001'], stock['R-1003'], stock['K-4001']], [30, 10, 100, 16]);
  // Both windows show the same figures.
  for (const p of [page, other]) await p.getByText('in 4 Sektionen', { exact: true }).waitFor();
  await other.close();
});
