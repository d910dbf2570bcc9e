// Helpers the browser tests share: polling assertions, the app's IndexedDB
// "kistenwart" read and written raw from the page, and locators built from
// the visible texts of the pages.
import assert from 'node:assert/strict';

export const DB_NAME = 'kistenwart';
export const NBSP = '\u00a0';

// Retries an assertion until it holds or the time is up; rethrows its last failure.
export async function eventually(check, { timeout = 10000, interval = 100 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (err) {
      if (Date.now() > end) throw err;
      await new Promise((r) => setTimeout(r, interval));
    }
  }
}

// Runs in the page: `new Date()` and `Date.now()` give the fixed instant; every
// other use of Date is the browser's own. The constructor stays the object that
// dates report as theirs (Date.prototype.constructor === Date), which the
// database library relies on to recognise dates; a fake Date class breaks that.
function installFixedClock(ms) {
  if (window.__kbClock) {
    window.__kbClock.now = ms;
    return;
  }
  const NativeDate = Date;
  const clock = { now: ms };
  window.__kbClock = clock;
  const FixedDate = new Proxy(NativeDate, {
    construct(target, args, newTarget) {
      return Reflect.construct(target, args.length ? args : [clock.now], newTarget === FixedDate ? target : newTarget);
    },
    apply(target) {
      return new target(clock.now).toString();
    },
  });
  NativeDate.now = () => clock.now;
  Object.defineProperty(NativeDate.prototype, 'constructor', { value: FixedDate, writable: true, configurable: true });
  window.Date = FixedDate;
}

// Fixes "now" for every document of the context from here on, the open ones included.
export async function fixClock(context, isoWithOffset) {
  const ms = new Date(isoWithOffset).getTime();
  await context.addInitScript(installFixedClock, ms);
  for (const page of context.pages()) await page.evaluate(installFixedClock, ms).catch(() => {});
}

// Waits until the app itself has created its database (Dexie schema version 3
// = native version 30), so that raw access never creates an empty one first.
export async function waitForAppDb(page) {
  await eventually(async () => {
    const ok = await page.evaluate(async (name) => {
      const dbs = await indexedDB.databases();
      return dbs.some((d) => d.name === name && d.version >= 30);
    }, DB_NAME);
    assert.ok(ok, `database "${DB_NAME}" not created by the app yet`);
  });
}

// All records of the given tables, ascending key. Blobs come back as
// { blob: true, type, size, head } (head = first bytes as hex).
export async function readTables(page, tables) {
  return page.evaluate(
    async ({ name, tables }) => {
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open(name);
        r.onsuccess = () => res(r.result);
        r.onerror = () => rej(r.error);
      });
      try {
        const out = {};
        const tx = db.transaction(tables, 'readonly');
        await Promise.all(
          tables.map(
            (t) =>
              new Promise((res, rej) => {
                const r = tx.objectStore(t).getAll();
                r.onsuccess = () => {
                  out[t] = r.result;
                  res();
                };
                r.onerror = () => rej(r.error);
              }),
          ),
        );
        for (const t of tables) {
          for (const rec of out[t]) {
            for (const [k, v] of Object.entries(rec)) {
              if (v instanceof Blob) {
                const head = new Uint8Array(await v.slice(0, 4).arrayBuffer());
                rec[k] = { blob: true, type: v.type, size: v.size, head: [...head].map((b) => b.toString(16).padStart(2, '0')).join('') };
              } else if (v instanceof Date) {
                rec[k] = v.toISOString();
              }
            }
          }
        }
        return out;
      } finally {
        db.close();
      }
    },
    { name: DB_NAME, tables },
  );
}

// The photo stored with the first article of that number: width, height, type
// and the SHA-256 of its bytes as hex; null without a photo (or article).
export async function storedPhoto(page, artikelnummer) {
  return page.evaluate(
    async ({ name, artikelnummer }) => {
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open(name);
        r.onsuccess = () => res(r.result);
        r.onerror = () => rej(r.error);
      });
      try {
        const all = await new Promise((res, rej) => {
          const r = db.transaction('articles').objectStore('articles').getAll();
          r.onsuccess = () => res(r.result);
          r.onerror = () => rej(r.error);
        });
        const a = all.find((x) => x.artikelnummer === artikelnummer);
        if (!a || !(a.bild instanceof Blob)) return null;
        const bmp = await createImageBitmap(a.bild);
        const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', await a.bild.arrayBuffer()));
        const sha256 = [...hash].map((b) => b.toString(16).padStart(2, '0')).join('');
        return { width: bmp.width, height: bmp.height, type: a.bild.type, sha256 };
      } finally {
        db.close();
      }
    },
    { name: DB_NAME, artikelnummer },
  );
}

// Width and height of the photo stored with the first article of that number.
export async function storedPhotoSize(page, artikelnummer) {
  const photo = await storedPhoto(page, artikelnummer);
  return photo && { width: photo.width, height: photo.height, type: photo.type };
}

// A 2000 × 1000 PNG drawn in the page, so the form gets a real decodable image.
export async function makeTestPng(page) {
  const dataUrl = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 2000;
    c.height = 1000;
    const g = c.getContext('2d');
    const grad = g.createLinearGradient(0, 0, 2000, 1000);
    grad.addColorStop(0, '#1e3a8a');
    grad.addColorStop(1, '#fbbf24');
    g.fillStyle = grad;
    g.fillRect(0, 0, 2000, 1000);
    g.fillStyle = '#fff';
    g.font = 'bold 200px sans-serif';
    g.fillText('Kiste 2000×1000', 100, 560);
    return c.toDataURL('image/png');
  });
  return Buffer.from(dataUrl.slice(dataUrl.indexOf(',') + 1), 'base64');
}

// Writes records with their own ids straight into the tables. Fields named
// createdAt/updatedAt/startedAt/finishedAt may be given as ISO text.
// Live queries do not see raw writes: reload the page afterwards.
export async function writeTables(page, data) {
  await waitForAppDb(page);
  await page.evaluate(
    async ({ name, data }) => {
      const db = await new Promise((res, rej) => {
        const r = indexedDB.open(name);
        r.onsuccess = () => res(r.result);
        r.onerror = () => rej(r.error);
      });
      try {
        const tables = Object.keys(data);
        const tx = db.transaction(tables, 'readwrite');
        for (const t of tables) {
          for (const rec of data[t]) {
            const copy = { ...rec };
            for (const k of ['createdAt', 'updatedAt', 'startedAt', 'finishedAt']) {
              if (typeof copy[k] === 'string') copy[k] = new Date(copy[k]);
            }
            tx.objectStore(t).put(copy);
          }
        }
        await new Promise((res, rej) => {
          tx.oncomplete = res;
          tx.onerror = () => rej(tx.error);
          tx.onabort = () => rej(tx.error);
        });
      } finally {
        db.close();
      }
    },
    { name: DB_NAME, data },
  );
}

// A complete article record with the defaults every writer sets.
export function articleRecord(fields) {
  return {
    artikelnummer: '',
    name: '',
    sectionId: 1,
    menge: 0,
    einheit: 'Stück',
    mindestbestand: null,
    lagerort: '',
    ekPreis: null,
    vkPreis: null,
    lieferant: '',
    gewicht: null,
    masse: '',
    bild: null,
    notiz: '',
    createdAt: '2026-12-01T08:00:00+01:00',
    updatedAt: '2026-12-01T08:00:00+01:00',
    ...fields,
  };
}

// The panel of the open dialog with this title: the parent of the header row
// that holds the level-2 title and the close button "Schließen".
export function dialog(page, title) {
  const header = page
    .locator('div')
    .filter({ has: page.getByRole('heading', { level: 2, name: title, exact: true }) })
    .filter({ has: page.getByRole('button', { name: 'Schließen', exact: true }) })
    .last();
  return header.locator('xpath=..');
}

// A form control by its label text, whether or not the label is tied to it.
export function field(scope, labelText) {
  const lit = labelText.includes('"') ? `'${labelText}'` : `"${labelText}"`;
  return scope
    .getByLabel(labelText, { exact: true })
    .or(scope.locator(`xpath=.//label[normalize-space(.)=${lit}]/following::*[self::input or self::select or self::textarea][1]`));
}

// The key-figure card with this caption and sub-line; its text is caption + figure + sub-line.
export function statCard(page, label, sub) {
  return page
    .locator('div')
    .filter({ has: page.getByText(label, { exact: true }) })
    .filter({ hasText: sub })
    .last();
}

// Text of each cell of a table row, keyed by its column header.
export async function rowCells(row) {
  return row.evaluate((tr) => {
    const table = tr.closest('table');
    const heads = [...table.querySelectorAll('thead th')].map((th) => th.textContent.trim());
    const cells = [...tr.children].map((td) => td.textContent.replace(/\s+/g, ' ').trim());
    return Object.fromEntries(heads.map((h, i) => [h, cells[i]]));
  });
}

export function articleRow(page, artikelnummer) {
  return page.getByRole('row').filter({ has: page.getByText(artikelnummer, { exact: true }) });
}

export const SEARCH_PLACEHOLDER = 'Suchen oder Barcode scannen, Enter bucht …';

// Fresh profile → dashboard → "Beispieldaten laden"; resolves once all 18 demo movements are stored.
export async function loadDemoData(page, url) {
  await page.goto(url('/dashboard'));
  await page.getByRole('button', { name: 'Beispieldaten laden' }).click();
  await eventually(async () => {
    const { articles, movements } = await readTables(page, ['articles', 'movements']);
    assert.equal(articles.length, 14);
    assert.equal(movements.length, 18);
  });
}

// Normalises white space runs (not the no-break space) for text comparisons.
export function squash(text) {
  return text.replace(/[ \t\n\r]+/g, ' ').trim();
}

// Asserts that the parts occur in text in this order, starting after `after` (a text that must occur).
export function assertInOrder(text, after, parts, what = '') {
  let at = text.indexOf(after);
  assert.ok(at >= 0, `${what} "${after}" present`);
  at += after.length - 1;
  for (const part of parts) {
    const next = text.indexOf(part, at + 1);
    assert.ok(next > at, `${what} "${part}" expected next after position ${at} in: …${text.slice(Math.max(0, at - 40), at + 160)}…`);
    at = next + part.length - 1;
  }
}
