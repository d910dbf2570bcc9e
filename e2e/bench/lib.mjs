// Shared pieces of the page benchmarks: medians, and data sets written raw into
// the app's database from inside the page (pass the functions to page.evaluate).
export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
export const ms = (x) => `${x.toFixed(1)} ms`;

// Runs in the page: the demo-like data set, written raw into the app's database.
export async function writeArticles({ articles, sections }) {
  const words = ['Rohr', 'Platte', 'Flachstahl', 'Schraube', 'Mutter', 'Kabelbinder', 'Winkel', 'Dichtung'];
  const units = ['m', 'Platte', 'Stange', 'Paket', 'Stück', 'kg', 'Rolle', 'Paar'];
  const db = await new Promise((res, rej) => {
    const r = indexedDB.open('kistenwart');
    r.onsuccess = () => res(r.result);
    r.onerror = () => rej(r.error);
  });
  const tx = db.transaction(['sections', 'articles'], 'readwrite');
  const now = new Date();
  const colours = ['#fbbf24', '#38bdf8', '#a78bfa', '#34d399', '#f87171', '#f472b6', '#fb923c', '#94a3b8'];
  for (let s = 1; s <= sections; s++) {
    tx.objectStore('sections').put({ id: s, name: `Sektion ${words[s - 1]}`, farbe: colours[s - 1], createdAt: now });
  }
  const out = [];
  for (let i = 1; i <= articles; i++) {
    const s = ((i - 1) % sections) + 1;
    const a = {
      id: i,
      artikelnummer: `A-${String(i).padStart(5, '0')}`,
      name: `${words[s - 1]} Typ ${(i * 7919) % 10007} (${(i % 97) + 1} mm)`,
      sectionId: s,
      menge: (i * 37) % 250,
      einheit: units[s - 1],
      mindestbestand: i % 3 ? (i * 13) % 60 : null,
      lagerort: `Halle ${(i % 4) + 1} · Regal ${String.fromCharCode(65 + (i % 26))}${i % 50}`,
      ekPreis: i % 5 ? ((i * 31) % 20000) / 100 : null,
      vkPreis: null,
      lieferant: i % 2 ? 'Kunststoff-Nord GmbH' : '',
      gewicht: null,
      masse: '',
      bild: null,
      notiz: i % 10 === 0 ? `Auftrag ${i % 911}` : '',
      createdAt: now,
      updatedAt: now,
    };
    tx.objectStore('articles').put(a);
    out.push([a.artikelnummer, a.name, a.lagerort, a.notiz]);
  }
  await new Promise((res, rej) => {
    tx.oncomplete = res;
    tx.onerror = () => rej(tx.error);
  });
  db.close();
  return out;
}

// Runs in the page: `count` movements older than today (ids from `firstId`),
// plus, when `today` > 0, that many stamped today.
export async function writeMovements({ firstId, count, today, articles }) {
  const db = await new Promise((res, rej) => {
    const r = indexedDB.open('kistenwart');
    r.onsuccess = () => res(r.result);
    r.onerror = () => rej(r.error);
  });
  const midnight = new Date();
  midnight.setHours(0, 0, 0, 0);
  const day = 86400000;
  let id = firstId;
  const chunk = 20000;
  for (let done = 0; done < count + today; done += chunk) {
    const tx = db.transaction('movements', 'readwrite');
    const store = tx.objectStore('movements');
    for (let k = done; k < Math.min(done + chunk, count + today); k++) {
      const isToday = k >= count;
      const at = isToday ? midnight.getTime() + 60000 + (k - count) * 1000 : midnight.getTime() - 1 - ((k * 7919) % (730 * day));
      const articleId = ((k * 7) % articles) + 1;
      const delta = k % 3 ? -((k % 9) + 1) : (k % 13) + 1;
      store.put({
        id: id++,
        articleId,
        label: `A-${String(articleId).padStart(5, '0')} · Artikel`,
        einheit: 'Stück',
        delta,
        neuerBestand: 100,
        typ: delta < 0 ? 'entnahme' : 'zugang',
        notiz: '',
        von: '',
        createdAt: new Date(at),
      });
    }
    await new Promise((res, rej) => {
      tx.oncomplete = res;
      tx.onerror = () => rej(tx.error);
    });
  }
  db.close();
  return id;
}
