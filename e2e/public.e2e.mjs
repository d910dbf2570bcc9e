// The public side: the landing page as prerendered (scripts off), its anchors
// and narrow layout, the legal pages in the frame, the not-found document in
// the system's colours, and the manifest and icons as served.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from './lib/harness.mjs';
import { eventually } from './lib/app.mjs';
import { repoRoot } from './lib/server.mjs';

const MAIL = 'mailto:kontakt@kistenbote.example';
const INSTALLER = '/downloads/Kistenbote-Setup.exe';

// [link text, href, has the download attribute, tooltip]
const LANDING_LINKS = [
  ['Funktionen', '#funktionen', false, null],
  ['Download', '#download', false, null],
  ['Download für Windows', INSTALLER, true, null],
  ['Windows (.exe, 2 MB)', INSTALLER, true, null],
  ['macOS – in Kürze (benachrichtigen lassen)', `${MAIL}?subject=macOS-Version%20Kistenbote`, false,
    'Die macOS-Version erscheint in Kürze – wir benachrichtigen Sie gern.'],
  ['Im Browser starten', '/dashboard', false, null],
  ['Impressum', '/impressum', false, null],
  ['Datenschutz', '/datenschutz', false, null],
  ['Kontakt', MAIL, false, null],
];

const LANDING_TEXTS = [
  'Kistenbote', 'Lager & Inventur',
  'Ihr Lager. Im Griff.',
  'Die Lagerverwaltung mit Inventur, Barcode-Scanner und KI-Assistent – gemacht für Werkstatt, Handwerk und kleine Betriebe. In 2 Minuten startklar, ohne Schulung.',
  'kistenbote – Dashboard',
  'Artikel', '248', 'Lagerwert', '84.310 €', 'Unter Mindestbestand', '4', 'Bewegungen heute', '37',
  '⚠ Kritischer Bestand', 'PVC-U Rohr DN 110', '12 / 20 m', 'PP Platte 8 mm', '4 / 6 Platten', 'Rundstahl Ø 20 mm', '7 / 10 Stangen',
  'Letzte Bewegungen', 'R-1001 · PVC-U Rohr', '-4 m', 'P-2001 · PE-HD Platte', '+10 Platten', 'K-4001 · Schrauben M8', '-1 Paket',
  'Alles drin, was ein Lager braucht',
  'Eigene Sektionen',
  'Rohre, Platten, Eisen – Sie strukturieren Ihr Lager genau so, wie Ihr Betrieb arbeitet. Mit eigenen Artikelnummern, Lagerorten und Mindestbeständen.',
  'Barcode & QR',
  'USB-Scanner oder Handy-Kamera: Artikel scannen, Enter drücken, Entnahme gebucht. QR-Etiketten fürs Regal drucken Sie direkt aus der App.',
  'Inventur ohne Stress',
  'Geführter Zählmodus mit Fortschritt und Differenzanzeige. Beim Abschluss werden Korrekturen automatisch gebucht – mit Bericht.',
  'Bestelllisten auf Knopfdruck',
  'Alle Artikel unter Mindestbestand als fertige Bestellliste mit Mengenvorschlag – ausdrucken, abhaken, fertig.',
  'KI-Assistent',
  '„Buche 5 m Entnahme auf R-1001 für Auftrag 26-130" – der Assistent legt Artikel an, bucht Bestände und beantwortet Lagerfragen.',
  'Ihre Daten bleiben bei Ihnen',
  'Alle Lagerdaten liegen lokal auf Ihrem Gerät – keine Cloud-Pflicht, DSGVO-freundlich. Export und Sicherung jederzeit.',
  'Kistenbote als Programm',
  'Läuft direkt im Browser – oder als vollwertiges Desktop-Programm mit eigenem Fenster, offline und ohne Browser-Tabs.',
];

// The text of every element as written (not as styled), a line break counted
// as a blank, runs of blanks made one.
async function leafTexts(page) {
  return page.evaluate(() => {
    const textOf = (node) =>
      node.nodeType === Node.TEXT_NODE ? node.data : node.nodeName === 'BR' ? ' ' : [...node.childNodes].map(textOf).join('');
    const texts = new Set();
    for (const el of document.body.querySelectorAll('*')) {
      if (['SCRIPT', 'STYLE'].includes(el.tagName)) continue;
      const text = textOf(el).replace(/\s+/g, ' ').trim();
      if (text) texts.add(text);
    }
    return [...texts];
  });
}

test('the landing page with scripts disabled shows every block and its links as ordinary links', async ({ page, context, url }) => {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setScriptExecutionDisabled', { value: true });
  const res = await page.goto(url('/'));
  assert.equal(res.status(), 200);
  assert.equal(await page.title(), 'Kistenbote – Lager & Inventur');
  assert.equal(await page.locator('aside').count(), 0, 'root layout alone: no sidebar');
  // Not even the inline scripts ran: what follows is the prerendered document.
  assert.equal(await page.evaluate(() => typeof self.__next_f), 'undefined', 'scripts ran');

  const texts = await leafTexts(page);
  for (const text of LANDING_TEXTS) assert.ok(texts.includes(text), `missing text: ${text}`);
  assert.equal(await page.locator('h1').innerText(), 'Ihr Lager. Im Griff.');
  assert.deepEqual(await page.locator('h3').allInnerTexts(), [
    'Eigene Sektionen', 'Barcode & QR', 'Inventur ohne Stress', 'Bestelllisten auf Knopfdruck', 'KI-Assistent',
    'Ihre Daten bleiben bei Ihnen',
  ]);
  assert.equal(await page.locator('#funktionen h2').innerText(), 'Alles drin, was ein Lager braucht');
  assert.equal(await page.locator('#download h2').innerText(), 'Kistenbote als Programm');

  const links = await page.locator('a').evaluateAll((as) =>
    as.map((a) => [a.textContent.replace(/\s+/g, ' ').trim(), a.getAttribute('href'), a.hasAttribute('download'), a.getAttribute('title')]),
  );
  assert.deepEqual(links, LANDING_LINKS);

  // Without the client runtime the links are plain document loads.
  await page.getByRole('link', { name: 'Datenschutz', exact: true }).click();
  await page.waitForURL((u) => u.pathname === '/datenschutz');
  await page.getByRole('heading', { level: 1, name: 'Datenschutzerklärung' }).waitFor();
});

test('"Funktionen" and "Download" scroll to their blocks without loading anything', async ({ page, url }) => {
  await page.setViewportSize({ width: 1280, height: 600 });
  await page.goto(url('/'));
  await page.waitForLoadState('networkidle');
  await page.evaluate(() => (window.__kbSameDocument = true));
  const requests = [];
  page.on('request', (r) => requests.push(r));

  for (const [name, id] of [['Funktionen', 'funktionen'], ['Download', 'download']]) {
    await page.locator('header').getByRole('link', { name, exact: true }).click();
    await eventually(async () => {
      const top = await page.evaluate((i) => document.getElementById(i).getBoundingClientRect().top, id);
      // The download block is the last but one: the page may end before it reaches the top.
      const atEnd = await page.evaluate(() => Math.ceil(scrollY + innerHeight) >= document.documentElement.scrollHeight);
      assert.ok(Math.abs(top) < 2 || (atEnd && top >= 0 && top < 600), `#${id} at ${top}`);
    });
    assert.equal(new URL(page.url()).hash, `#${id}`);
  }
  assert.equal(await page.evaluate(() => window.__kbSameDocument), true, 'no document load');
  // Links that scroll into view may have their route fetched ahead of time
  // (payload and scripts); nothing else, and no document.
  const prefetch = (r) => {
    const { pathname } = new URL(r.url());
    return (pathname.endsWith('.txt') && r.headers()['next-router-prefetch']) || pathname.startsWith('/_next/static/chunks/');
  };
  const others = requests.filter((r) => !prefetch(r));
  assert.deepEqual(others.map((r) => r.url()), []);
});

test('below 640 px the header shows only the brand, the mock-up no sidebar, the features one column', async ({ page, url }) => {
  const layout = () =>
    page.evaluate(() => {
      const shown = (el) => !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
      const nav = [...document.querySelectorAll('header a')].filter(shown).map((a) => a.textContent.trim());
      const cards = [...document.querySelectorAll('#funktionen .card')].map((c) => Math.round(c.getBoundingClientRect().left));
      return {
        brand: shown([...document.querySelectorAll('header span')].find((s) => s.textContent === 'Kistenbote')),
        nav,
        mockSidebar: shown(document.querySelector('[data-mock="sidebar"]')),
        columns: new Set(cards).size,
      };
    });
  const cases = [
    [375, { brand: true, nav: [], mockSidebar: false, columns: 1 }],
    [639, { brand: true, nav: [], mockSidebar: false, columns: 1 }],
    [640, { brand: true, nav: ['Funktionen', 'Download'], mockSidebar: true, columns: 2 }],
    [1024, { brand: true, nav: ['Funktionen', 'Download'], mockSidebar: true, columns: 3 }],
  ];
  await page.goto(url('/'));
  for (const [width, expected] of cases) {
    await page.setViewportSize({ width, height: 800 });
    assert.deepEqual(await layout(), expected, `at ${width} px`);
  }
});

const LEGAL = [
  {
    path: '/impressum',
    title: 'Impressum – Kistenbote',
    heading: 'Impressum',
    blocks: [
      'Angaben gemäß § 5 DDG', 'Kontakt', 'Umsatzsteuer', 'Verantwortlich für den Inhalt nach § 18 Abs. 2 MStV',
      'Haftung für Inhalte', 'Haftung für Links', 'Urheberrecht',
    ],
    texts: [
      'Max Mustermann Kistenbote Musterstraße 1 12345 Musterstadt Deutschland',
      'E-Mail: kontakt@kistenbote.example',
      'Umsatzsteuer-Identifikationsnummer gemäß § 27a UStG: [USt-IdNr. eintragen oder Absatz entfernen]',
      'Max Mustermann (Anschrift wie oben)',
      'Hinweis: Falls eine USt-IdNr. vorhanden ist, oben ergänzen – ansonsten kann der Absatz „Umsatzsteuer" entfernt werden.',
    ],
  },
  {
    path: '/datenschutz',
    title: 'Datenschutzerklärung – Kistenbote',
    heading: 'Datenschutzerklärung',
    blocks: [
      '1. Verantwortlicher', '2. Ihre Lagerdaten bleiben bei Ihnen', '3. KI-Assistent (optional)', '4. Hosting',
      '5. Ihre Rechte',
    ],
    texts: ['Max Mustermann, Musterstraße 1, 12345 Musterstadt, E-Mail: kontakt@kistenbote.example', 'Stand: Juli 2026'],
  },
];

test('imprint and privacy notice stand in the frame with no sidebar entry active', async ({ page, url }) => {
  for (const legal of LEGAL) {
    for (const scripts of [false, true]) {
      await page.goto(url(legal.path));
      if (scripts) await page.waitForLoadState('networkidle');
      const what = `${legal.path}${scripts ? ' after hydration' : ''}`;
      assert.equal(await page.title(), legal.title, what);
      const nav = page.locator('aside nav');
      assert.equal(await nav.locator('a').count(), 7, what);
      assert.equal(await nav.locator('a[aria-current]').count(), 0, `${what}: an entry is marked active`);
      assert.equal(await nav.locator('a.text-acc').count(), 0, `${what}: an entry is coloured active`);
      assert.equal(await page.locator('main h1').innerText(), legal.heading, what);
      assert.deepEqual(await page.locator('main h2').allInnerTexts(), legal.blocks, what);
      const texts = await leafTexts(page);
      for (const text of legal.texts) assert.ok(texts.includes(text), `${what}: missing ${text}`);
      assert.deepEqual(await page.locator('main a').evaluateAll((as) => as.map((a) => a.getAttribute('href'))), [MAIL], what);
    }
  }
});

test('an unknown path answers 404 with the not-found document in the system colours whatever the stored theme', async ({ page, url }) => {
  const served = await (await page.request.get(url('/nix'))).text();
  const order = ['<meta name="robots" content="noindex"/>', '<title>404: This page could not be found.</title>',
    '<meta name="theme-color" content="#0a0e14"/>', '<title>Kistenbote – Lager &amp; Inventur</title>',
    '<meta name="description"', '<link rel="manifest"', '<link rel="icon"'].map((tag) => served.indexOf(tag));
  assert.ok(order.every((at, i) => at > 0 && (i === 0 || at > order[i - 1])), `head order ${order}`);

  await page.goto(url('/'));
  const schemes = { light: ['rgb(0, 0, 0)', 'rgb(255, 255, 255)'], dark: ['rgb(255, 255, 255)', 'rgb(0, 0, 0)'] };
  for (const [scheme, [ink, background]] of Object.entries(schemes)) {
    await page.emulateMedia({ colorScheme: scheme });
    for (const stored of [null, 'light', 'dark']) {
      await page.evaluate((v) => (v === null ? localStorage.removeItem('kistenwart.theme') : localStorage.setItem('kistenwart.theme', v)), stored);
      for (const missing of ['/nix', '/artikel/nix', INSTALLER, '/downloads/Kistenwart-Setup.exe']) {
        const what = `${missing}, system ${scheme}, stored ${stored}`;
        const res = await page.goto(url(missing));
        assert.equal(res.status(), 404, what);
        assert.match(res.headers()['content-type'], /^text\/html/, what);
        assert.equal(await page.locator('h1').innerText(), '404', what);
        assert.equal(await page.locator('h2').innerText(), 'This page could not be found.', what);
        assert.equal(await page.locator('aside').count(), 0, what);
        const colours = await page.evaluate(() => {
          const body = getComputedStyle(document.body);
          return [body.color, body.backgroundColor, document.documentElement.getAttribute('data-theme')];
        });
        assert.deepEqual(colours.slice(0, 2), [ink, background], what);
        assert.equal(colours[2], stored === 'light' ? 'light' : null, `${what}: the theme script ran`);
      }
    }
  }
});

const ICON_VERSION = createHash('sha256').update(readFileSync(path.join(repoRoot, 'public', 'icon.svg'))).digest('hex').slice(0, 16);

test('manifest and icons are served byte for byte with their content types and linked from every document', async ({ page, url }) => {
  const files = [
    ['/manifest.webmanifest', 'text/html'],
    ['/icon.svg', 'image/svg+xml'],
    ['/icon-192.png', 'image/png'],
    ['/icon-512.png', 'image/png'],
  ];
  for (const [file, type] of files) {
    const res = await page.request.get(url(file));
    assert.equal(res.status(), 200, file);
    assert.equal(res.headers()['content-type'], type, file);
    assert.ok((await res.body()).equals(readFileSync(path.join(repoRoot, 'public', file))), `${file} differs from public/`);
  }
  for (const doc of ['/', '/dashboard', '/artikel', '/impressum', '/datenschutz', '/nix']) {
    const head = await (await page.request.get(url(doc))).text();
    assert.match(head, /<link rel="manifest" href="\/manifest.webmanifest"\/>/, doc);
    const icon = /<link rel="icon" href="\/icon\.svg\?([0-9a-f]{16})" type="image\/svg\+xml" sizes="any"\/>/.exec(head);
    assert.ok(icon, `${doc}: icon link`);
    assert.equal(icon[1], ICON_VERSION, `${doc}: the version is the icon's hash`);
  }
});

test('the SVG rendered by the browser is the picture of both PNGs', async ({ page, url }) => {
  await page.goto(url('/'));
  for (const size of [192, 512]) {
    const diff = await page.evaluate(async (size) => {
      const pixels = async (src) => {
        const img = new Image(size, size);
        img.src = src;
        await img.decode();
        const canvas = document.createElement('canvas');
        canvas.width = canvas.height = size;
        const ctx = canvas.getContext('2d');
        ctx.drawImage(img, 0, 0, size, size);
        return ctx.getImageData(0, 0, size, size).data;
      };
      const [svg, png] = await Promise.all([pixels('/icon.svg'), pixels(`/icon-${size}.png`)]);
      let sum = 0;
      let far = 0;
      for (let i = 0; i < svg.length; i++) {
        const d = Math.abs(svg[i] - png[i]);
        sum += d;
        if (d > 128) far++;
      }
      return { mean: sum / svg.length, far: far / svg.length };
    }, size);
    // Anti-aliasing differs along the edges; the picture itself must not.
    assert.ok(diff.mean < 3, `${size}: mean difference ${diff.mean}`);
    assert.ok(diff.far < 0.005, `${size}: share of far-off channels ${diff.far}`);
  }
});
