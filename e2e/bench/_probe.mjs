import { startServer } from '../lib/server.mjs';
import { launchFreshContext } from '../lib/browser.mjs';
import { waitForAppDb } from '../lib/app.mjs';
import { writeArticles, writeMovements } from './lib.mjs';
const server = await startServer();
const env = await launchFreshContext();
const page = env.context.pages()[0] ?? (await env.context.newPage());
page.on('crash', () => console.log('PAGE CRASHED'));
await page.goto(server.base + '/dashboard');
await waitForAppDb(page);
let t = Date.now();
await page.evaluate(writeArticles, { articles: 10000, sections: 8 });
await page.evaluate(writeMovements, { firstId: 1, count: 200000, today: 0, articles: 10000 });
console.log('write', Date.now() - t);
await page.goto(server.base + '/ki');
for (let round = 0; round < 4; round++) {
  const r = await page.evaluate(async () => {
    const req = (r) => new Promise((res, rej) => { r.onsuccess = () => res(r.result); r.onerror = () => rej(r.error); });
    const db = await req(indexedDB.open('kistenwart'));
    const out = {};
    const time = async (name, f) => { const t0 = performance.now(); const v = await f(db.transaction(['movements', 'articles'], 'readonly')); out[name] = [Math.round(performance.now() - t0), Array.isArray(v) ? v.length : v]; };
    await time('movements getAll', (tx) => req(tx.objectStore('movements').getAll()));
    await time('typ=entnahme getAll', (tx) => req(tx.objectStore('movements').index('typ').getAll(IDBKeyRange.only('entnahme'))));
    await time('60d getAll', (tx) => req(tx.objectStore('movements').index('createdAt').getAll(IDBKeyRange.lowerBound(new Date(Date.now() - 60 * 86400000), true))));
    await time('30d count', (tx) => req(tx.objectStore('movements').index('createdAt').count(IDBKeyRange.lowerBound(new Date(Date.now() - 30 * 86400000)))));
    await time('articles getAll', (tx) => req(tx.objectStore('articles').getAll()));
    db.close();
    return out;
  });
  console.log(JSON.stringify(r));
}
await env.close();
await server.stop();
