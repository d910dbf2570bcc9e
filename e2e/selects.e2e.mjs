// Selects look like the text fields beside them in both themes: the page draws
// them (no native box) with the field's colours, border, size and an arrow.
import assert from 'node:assert/strict';
import { test } from './lib/harness.mjs';
import { loadDemoData } from './lib/app.mjs';

const LOOK = ([scopeCss, inputCss]) => {
  const scope = document.querySelector(scopeCss);
  document.activeElement?.blur(); // resting fields, not a focused one
  const props = ['backgroundColor', 'borderTopColor', 'borderTopWidth', 'borderTopLeftRadius', 'color', 'fontSize', 'lineHeight'];
  const look = (el) => {
    const s = getComputedStyle(el);
    return { ...Object.fromEntries(props.map((p) => [p, s[p]])), height: Math.round(el.getBoundingClientRect().height) };
  };
  return {
    input: look(scope.querySelector(inputCss)),
    selects: [...scope.querySelectorAll('select.input')].map((el) => ({
      name: el.id || el.title,
      appearance: getComputedStyle(el).appearance,
      arrow: getComputedStyle(el).backgroundImage,
      look: look(el),
    })),
  };
};

test('sort, section and unit selects match the text fields in both themes', async ({ page, url }) => {
  await loadDemoData(page, url);
  await page.goto(url('/artikel'));
  await page.getByRole('combobox', { name: 'Sortierung' }).waitFor();
  const places = [
    { where: 'articles page', scope: 'main', input: 'input[placeholder^="Suchen oder Barcode"]', names: ['Sortierung'] },
    { where: 'article form', scope: '[role=dialog]', input: '#af-lieferant', names: ['af-sektion', 'af-einheit'], open: () => page.getByRole('button', { name: 'Neuer Artikel' }).click() },
  ];
  for (const place of places) {
    if (place.open) await place.open();
    await page.locator(place.input).waitFor();
    for (const theme of ['dark', 'light']) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      const got = await page.evaluate(LOOK, [place.scope, place.input]);
      assert.deepEqual(got.selects.map((s) => s.name), place.names, `${place.where}: the selects`);
      for (const s of got.selects) {
        const what = `${place.where}, ${theme}: ${s.name}`;
        assert.equal(s.appearance, 'none', `${what}: drawn by the page`);
        assert.match(s.arrow, /gradient/, `${what}: has its arrow`);
        assert.deepEqual(s.look, got.input, `${what}: looks like the text field`);
      }
    }
  }
});
