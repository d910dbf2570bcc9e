// The writes a user can make, each as a step the check can generate, replay
// and describe. A step holds its kind, a seed and a few flags; what it books,
// types or picks is derived from the seed and the database as it stands when
// the step runs, so a step still makes sense after earlier steps were dropped
// (and does nothing when it cannot apply). Each step also checks its own
// effect on the database where that is cheap.

import { byFrac, makeRng } from "./rng.mjs";
import { API_KEY, OpError, ROUTES, VENDOR, WATCHED } from "./session.mjs";
import { formatDateTime, formatMoney, formatNumber, parseDecimal, plainDecimal, round3 } from "./format.mjs";
import { READERS } from "./read.mjs";
import { byNumber, isCounted, journalRows, JOURNAL_TYPES, listedArticles, newestFirst, SORT_KEYS, stocktakePositions, suggestions, uniqueByNumber } from "./expect.mjs";

const UNITS = ["Stück", "m", "m²", "kg", "Liter", "Platte", "Stange", "Rolle", "Paket", "Paar"];
const COLOURS = ["#fbbf24", "#38bdf8", "#a78bfa", "#34d399", "#f87171", "#f472b6", "#fb923c", "#94a3b8"];
const SECTION_NAMES = ["Rohre", "Platten", "Eisen & Stahl", "Kleinteile", "Werkzeug", "Größen", "Farben", "Zubehör", "rohre", "Außenlager"];
const WORDS = ["Rohr", "Platte", "Winkel", "Schraube", "Mutter", "Kabelbinder", "Dübel", "Flansch", "Muffe", "Bogen", "Schlauch", "Träger"];
const SUFFIX = ["DN 50", "M8×40", "10 mm", "Ø 20", "(Pack à 100)", "grau", "„Extra“", "VA", "2×1 m", "Größe L"];
const PLACES = ["", "Halle 1 · Regal A2", "Halle 2 · Fach B1", "Werkstatt", "Außenlager · Gestell C1"];
const NOTES = ["", "", "Nachbestellen", "Teuer – nur auf Bestellung", "Muster"];
// Typed quantity → the number it reads as.
const QUANTITIES = [["1", 1], ["2", 2], ["3", 3], ["5", 5], ["0,5", 0.5], ["1,25", 1.25], ["2.5", 2.5], ["10", 10], ["1.000", 1], ["12 Stück", 12], ["0,001", 0.001], ["40", 40]];
const STARTS = ["0", "5", "12,5", "-3", "1.234,5", "7", "", "20", "3", "0,25"];
const MINIMA = ["", "", "5", "10", "0", "2,5", "15", "30"];
const PRICES = ["", "4,9", "12", "0", "189", "3,333", "47,5", "0,1"];

const headingOf = (name) => `Buchung: ${name}`;
// An open dialog by its title.
const modal = (page, title) => page.getByRole("dialog", { name: title, exact: true });
// The article form's fields by their label.
const FORM_IDS = {
  Artikelnummer: "af-nummer",
  "Sektion *": "af-sektion",
  "Name *": "af-name",
  Anfangsbestand: "af-anfang",
  Einheit: "af-einheit",
  Mindestbestand: "af-min",
  "EK-Preis (€ / Einheit)": "af-ek",
  "VK-Preis (€ / Einheit)": "af-vk",
  Lieferant: "af-lieferant",
  Lagerort: "af-lagerort",
  Notiz: "af-notiz",
};
const field = (form, label) => form.locator(`#${FORM_IDS[label]}`);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const fold = (s) => s.toLowerCase();
const numbersOf = (articles) => new Set(articles.map((a) => fold(a.artikelnummer)));
const maxId = (list) => list.reduce((m, r) => Math.max(m, r.id), 0);
// A row index the table has put into the document: long lists render only the rows near the top.
const rowIndex = (r, n) => Math.floor(r.next() * Math.min(n, n > 200 ? 15 : 40));

function articleName(r) {
  return `${r.pick(WORDS)} ${r.pick(SUFFIX)} ${r.int(1, 999)}`;
}

function freshNumber(r, articles) {
  const taken = numbersOf(articles);
  for (;;) {
    const n = `${r.pick(["R-", "P-", "E-", "K-", "X-", "r-"])}${r.int(1, 9999)}`;
    if (!taken.has(fold(n))) return n;
  }
}

function expectEqual(what, actual, expected) {
  if (JSON.stringify(actual) !== JSON.stringify(expected)) {
    throw new OpError(`effect:${what}`, `expected ${JSON.stringify(expected)}, found ${JSON.stringify(actual)}`);
  }
}

// The row of the articles table at list index i, checked to hold that number.
async function articlesRow(page, i, nummer) {
  const row = page.locator("main tbody tr[data-row]").nth(i);
  const shown = (await row.locator("td").first().textContent({ timeout: 5000 }).catch(() => null))?.trim();
  if (shown !== nummer) throw new OpError("row not where the list puts it", `row ${i} shows ${JSON.stringify(shown)}, expected ${nummer}`);
  return row;
}

// Books through the open booking dialog and waits for it to close.
async function bookInDialog(s, page, pageName, article, dir, qtyText, note, { viaEnter = false, startDir }) {
  const dlg = modal(page, headingOf(article.name));
  await dlg.waitFor({ timeout: 5000 }).catch(() => {
    throw new OpError("no booking dialog", article.name);
  });
  const line = (await dlg.textContent()).replace(/\s+/g, " ");
  const stock = `${article.artikelnummer} · Aktueller Bestand: ${formatNumber(article.menge)} ${article.einheit}`;
  if (!line.includes(stock)) throw new OpError("booking dialog shows another stock", `wanted "${stock}" in "${line.slice(0, 160)}"`);
  if (dir !== startDir) await dlg.getByRole("button", { name: dir === "zugang" ? "+ Zugang" : "− Entnahme", exact: true }).click();
  const qty = dlg.locator('input[inputmode="decimal"]').first();
  await qty.fill(qtyText);
  if (note) await dlg.getByPlaceholder("optional", { exact: true }).fill(note);
  if (viaEnter) await qty.press("Enter");
  else await dlg.getByRole("button", { name: "Buchen", exact: true }).click();
  await dlg.waitFor({ state: "detached", timeout: 10000 }).catch(async () => {
    const err = await dlg.locator(".text-bad").allTextContents().catch(() => []);
    throw new OpError("booking dialog stayed open", err.join(" "));
  });
}

// The movement a booking of `signed` on `article` must leave.
function bookingEffect(article, signed, typ, notiz) {
  const neu = round3(Math.max(0, article.menge + signed));
  return { articleId: article.id, typ, delta: round3(neu - article.menge), neuerBestand: neu, notiz };
}

async function checkBooked(s, pre, want, what) {
  const before = maxId(pre.movements);
  const mine = (t) => t.movements.filter((m) => m.id > before && m.articleId === want.articleId && m.typ === want.typ);
  const post = await s.waitDb((t) => mine(t).length > 0, `${what} movement`);
  const m = mine(post)[0];
  expectEqual(what, { articleId: m.articleId, typ: m.typ, delta: m.delta, neuerBestand: m.neuerBestand, notiz: m.notiz }, want);
  const a = post.articles.find((x) => x.id === want.articleId);
  expectEqual(`${what} stock`, a?.menge, want.neuerBestand);
  return post;
}

/**
 * Starts `write` (a booking in another tab) while a window question is open and
 * waits a few seconds for it: a page that asks while it still holds a read
 * open keeps every write to those tables in other tabs waiting. Returns the
 * write's promise and whether it finished while the question was open.
 */
async function writeWhileAsked(ctx, label, write) {
  const done = write().then(
    (v) => ({ ok: true, v }),
    (err) => ({ ok: false, err }),
  );
  const first = await Promise.race([done, sleep(4000).then(() => null)]);
  if (first === null) {
    ctx.extra.push({ what: "a write in another tab waits for the question", detail: `${label} did not complete within 4 s while the question was open` });
  }
  return { done, during: first !== null };
}

// The settings tab's flash box: a message the next action there gives, and whether it came.
async function flashGiven(s, text) {
  return s.flash.given(text, await s.tabs.einstellungen.evaluate(() => performance.now()));
}

async function flashCame(s, show, what, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const log = await s.tabs.einstellungen.evaluate(() => window.__kbFlashLog ?? []);
    if (s.flash.came(log, show)) return;
    if (Date.now() > end) throw new OpError(`effect:${what}`, `no flash "${show.text}"`);
    await sleep(50);
  }
}

// ---- the steps ----

export const OPS = {
  // A receipt or withdrawal from a row's booking button, in the articles tab or a second tab.
  book: {
    applies: ({ pre }) => pre.articles.length > 0,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const inWorker = op.tab === "worker";
      const page = inWorker ? await s.workerAt("artikel") : await s.front("artikel");
      const listed = inWorker ? [...pre.articles].sort(byNumber) : listedArticles(pre.articles, s.view.artikel);
      if (listed.length === 0) return "nothing listed";
      const i = rowIndex(r, listed.length);
      const article = listed[i];
      const dir = r.chance(0.55) ? "entnahme" : "zugang";
      const [qtyText, qty] = r.pick(QUANTITIES);
      const note = r.pick(["", "", "Auftrag 26-" + r.int(100, 999), "  Lieferung  "]);
      const row = await articlesRow(page, i, article.artikelnummer);
      const startDir = r.chance(0.8) ? dir : dir === "zugang" ? "entnahme" : "zugang";
      await row.getByRole("button", { name: startDir === "zugang" ? "Zugang buchen" : "Entnahme buchen", exact: true }).click();
      await bookInDialog(s, page, inWorker ? "worker" : "artikel", article, dir, qtyText, note, { startDir });
      await checkBooked(s, pre, bookingEffect(article, dir === "zugang" ? qty : -qty, dir, note.trim()), "book");
      if (inWorker && op.close) await s.closeWorker();
      return `${dir} ${qtyText} on ${article.artikelnummer} in ${inWorker ? "a second tab" : "artikel"}${op.close ? ", tab closed" : ""}`;
    },
  },

  // Enter in the search field: by the unique number, or the one listed article.
  enter: {
    applies: ({ pre }) => pre.articles.length > 0,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("artikel");
      const a = byFrac(pre.articles, r.next());
      const mode = r.pick(["exact", "exact", "lower", "spaced", "name", "empty", "none"]);
      const text = {
        exact: a.artikelnummer,
        lower: a.artikelnummer.toLowerCase(),
        spaced: `  ${a.artikelnummer} `,
        name: a.name.slice(Math.floor(a.name.length / 3), Math.floor(a.name.length / 3) + 5),
        empty: "",
        none: "kein-solcher-artikel",
      }[mode];
      const view = { ...s.view.artikel, suche: text };
      const listed = listedArticles(pre.articles, view);
      const target = uniqueByNumber(pre.articles, text) ?? (listed.length === 1 ? listed[0] : null);
      const search = page.getByPlaceholder("Suchen oder Barcode scannen, Enter bucht …", { exact: true });
      await search.fill(text);
      s.view.artikel = view;
      await search.press("Enter");
      if (!target) {
        await sleep(300);
        const open = await page.getByRole("heading", { level: 2, name: /^Buchung: / }).count();
        if (open) throw new OpError("Enter opened a booking though no article is meant", JSON.stringify(text));
        return `Enter with ${JSON.stringify(text)}: nothing to book`;
      }
      const [qtyText, qty] = r.pick(QUANTITIES);
      await bookInDialog(s, page, "artikel", target, "entnahme", qtyText, "", { viaEnter: true, startDir: "entnahme" });
      await checkBooked(s, pre, bookingEffect(target, -qty, "entnahme", ""), "enter");
      return `Enter with ${JSON.stringify(text)}: withdrawal ${qtyText} on ${target.artikelnummer}`;
    },
  },

  // The articles tab's search text, section chip, critical filter or sort order.
  filter: {
    applies: () => true,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("artikel");
      const v = s.view.artikel;
      const what = r.pick(["search", "search", "chip", "chip", "critical", "sort", "alle", "clear"]);
      const chips = page.locator("main button.chip");
      if (what === "search" || what === "clear") {
        const a = byFrac(pre.articles, r.next());
        const text = what === "clear" || !a ? "" : r.pick([a.name.slice(0, 4).toLowerCase(), a.artikelnummer.slice(0, 2), " " + a.lagerort.slice(0, 5), "zz"]);
        await page.getByPlaceholder("Suchen oder Barcode scannen, Enter bucht …", { exact: true }).fill(text);
        s.view.artikel = { ...v, suche: text };
        return `search ${JSON.stringify(text)}`;
      }
      if (what === "chip") {
        if (pre.sections.length === 0) return "no section chip";
        const i = Math.floor(r.next() * pre.sections.length);
        const sec = pre.sections[i];
        await chips.nth(i + 1).click();
        s.view.artikel = { ...v, sectionId: v.sectionId === sec.id ? null : sec.id };
        return `chip ${sec.name}`;
      }
      if (what === "critical") {
        await chips.nth(pre.sections.length + 1).click();
        s.view.artikel = { ...v, nurKritische: !v.nurKritische };
        return "toggle Nur kritische";
      }
      if (what === "alle") {
        await chips.nth(0).click();
        s.view.artikel = { ...v, sectionId: null, nurKritische: false };
        return "chip Alle";
      }
      const key = r.pick(SORT_KEYS);
      await page.getByRole("combobox", { name: "Sortierung" }).selectOption(key);
      s.view.artikel = { ...v, sortKey: key };
      return `sort ${key}`;
    },
  },

  // "Neuer Artikel": a new or automatic number (sometimes one that is taken), a section made from the form now and then.
  create: {
    applies: () => true,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("artikel");
      const mode = r.pick(["new", "new", "new", "auto", "taken"]);
      const taken = byFrac(pre.articles, r.next());
      const nummer = mode === "auto" ? "" : mode === "taken" && taken ? r.pick([taken.artikelnummer, taken.artikelnummer.toUpperCase(), taken.artikelnummer.toLowerCase()]) : freshNumber(r, pre.articles);
      const useNew = pre.sections.length === 0 || r.chance(0.15);
      const sectionName = r.pick(SECTION_NAMES);
      const section = byFrac(pre.sections, r.next());
      const data = {
        name: articleName(r),
        start: r.pick(STARTS),
        einheit: r.pick(UNITS),
        min: r.pick(MINIMA),
        ek: r.pick(PRICES),
        vk: r.pick(PRICES),
        lieferant: r.pick(["", "Kunststoff-Nord GmbH", "Vessler"]),
        lagerort: r.pick(PLACES),
        notiz: r.pick(NOTES),
      };
      await page.getByRole("button", { name: "Neuer Artikel", exact: true }).click();
      const form = modal(page, "Neuer Artikel");
      await form.waitFor();
      let sectionId;
      if (useNew) {
        s.expectDialogs("artikel", [{ type: "prompt", message: "Name der neuen Sektion:", answer: `  ${sectionName} ` }]);
        await form.getByRole("button", { name: "Neu", exact: true }).click();
        await s.dialogsDone("artikel");
        const select = field(form, "Sektion *");
        const t = await s.waitDb((t) => t.sections.some((x) => fold(x.name) === fold(sectionName)), "section from the form");
        sectionId = t.sections.find((x) => fold(x.name) === fold(sectionName)).id;
        await page.waitForFunction(
          ([el, id]) => el.value === String(id),
          [await select.elementHandle(), sectionId],
        );
      } else {
        sectionId = section.id;
        await field(form, "Sektion *").selectOption(String(section.id));
      }
      if (nummer) await field(form, "Artikelnummer").fill(nummer);
      await field(form, "Name *").fill(data.name);
      await field(form, "Anfangsbestand").fill(data.start);
      await field(form, "Einheit").selectOption(data.einheit);
      await field(form, "Mindestbestand").fill(data.min);
      await field(form, "EK-Preis (€ / Einheit)").fill(data.ek);
      await field(form, "VK-Preis (€ / Einheit)").fill(data.vk);
      await field(form, "Lieferant").fill(data.lieferant);
      await field(form, "Lagerort").fill(data.lagerort);
      await field(form, "Notiz").fill(data.notiz);
      const before = await s.readDb();
      const finalNumber = nummer.trim() || `ART-${String(s.clock).slice(-6)}`;
      const refused = numbersOf(before.articles).has(fold(finalNumber));
      await form.getByRole("button", { name: "Anlegen", exact: true }).click();
      if (refused) {
        await form.getByText(`Die Artikelnummer ${finalNumber} ist bereits vergeben.`, { exact: true }).waitFor({ timeout: 5000 }).catch(() => {
          throw new OpError("effect:create", `the taken number ${finalNumber} was not refused`);
        });
        await form.getByRole("button", { name: "Abbrechen", exact: true }).click();
        await form.waitFor({ state: "detached" });
        return `new article with the taken number ${finalNumber}: refused`;
      }
      await form.waitFor({ state: "detached", timeout: 10000 }).catch(async () => {
        throw new OpError("article form stayed open", (await form.locator(".text-bad").allTextContents()).join(" "));
      });
      const menge = parseDecimal(data.start) ?? 0;
      const post = await s.waitDb((t) => t.articles.length > before.articles.length && (menge <= 0 || t.movements.length > before.movements.length), "new article");
      const a = post.articles.reduce((x, y) => (y.id > x.id ? y : x));
      expectEqual("create", [a.artikelnummer, a.name, a.sectionId, a.menge, a.einheit, a.mindestbestand, a.ekPreis, a.vkPreis, a.lagerort, a.notiz], [
        finalNumber,
        data.name,
        sectionId,
        menge,
        data.einheit,
        parseDecimal(data.min),
        parseDecimal(data.ek),
        parseDecimal(data.vk),
        data.lagerort,
        data.notiz,
      ]);
      const neu = post.movements.filter((m) => m.articleId === a.id && m.typ === "neu").length;
      expectEqual("create neu movement", neu, menge > 0 ? 1 : 0);
      return `new article ${finalNumber} "${data.name}" with ${JSON.stringify(data.start)} ${data.einheit}${useNew ? ` in a section made from the form (${sectionName.trim()})` : ""}`;
    },
  },

  // "Bearbeiten": renames, minimum, price, place, note, unit, section or number.
  edit: {
    applies: ({ pre }) => pre.articles.length > 0,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("artikel");
      const listed = listedArticles(pre.articles, s.view.artikel);
      if (listed.length === 0) return "nothing listed";
      const i = rowIndex(r, listed.length);
      const a = listed[i];
      const changes = {};
      const fieldsToChange = r.shuffle(["name", "name", "min", "ek", "lagerort", "notiz", "einheit", "section", "nummer"]).slice(0, r.int(1, 3));
      for (const f of fieldsToChange) {
        if (f === "name") changes.name = articleName(r);
        if (f === "min") changes.min = r.pick(MINIMA);
        if (f === "ek") changes.ek = r.pick(PRICES);
        if (f === "lagerort") changes.lagerort = r.pick(PLACES);
        if (f === "notiz") changes.notiz = r.pick(NOTES);
        if (f === "einheit") changes.einheit = r.pick(UNITS);
        if (f === "section" && pre.sections.length > 0) changes.section = byFrac(pre.sections, r.next());
        if (f === "nummer") {
          const other = byFrac(pre.articles, r.next());
          changes.nummer = r.chance(0.3) && other.id !== a.id ? other.artikelnummer.toLowerCase() : r.chance(0.2) ? a.artikelnummer.toUpperCase() : freshNumber(r, pre.articles);
        }
      }
      const row = await articlesRow(page, i, a.artikelnummer);
      await row.getByRole("button", { name: "Bearbeiten", exact: true }).click();
      const form = modal(page, "Artikel bearbeiten");
      await form.waitFor();
      if (changes.nummer !== undefined) await field(form, "Artikelnummer").fill(changes.nummer);
      if (changes.name !== undefined) await field(form, "Name *").fill(changes.name);
      if (changes.min !== undefined) await field(form, "Mindestbestand").fill(changes.min);
      if (changes.ek !== undefined) await field(form, "EK-Preis (€ / Einheit)").fill(changes.ek);
      if (changes.lagerort !== undefined) await field(form, "Lagerort").fill(changes.lagerort);
      if (changes.notiz !== undefined) await field(form, "Notiz").fill(changes.notiz);
      if (changes.einheit !== undefined) await field(form, "Einheit").selectOption(changes.einheit);
      if (changes.section !== undefined) await field(form, "Sektion *").selectOption(String(changes.section.id));
      const nummer = changes.nummer !== undefined ? changes.nummer.trim() : a.artikelnummer;
      const refused = pre.articles.some((x) => x.id !== a.id && fold(x.artikelnummer) === fold(nummer));
      await form.getByRole("button", { name: "Speichern", exact: true }).click();
      const said = Object.entries(changes).map(([k, v]) => `${k}=${JSON.stringify(k === "section" ? v.name : v)}`).join(", ");
      if (refused) {
        await form.getByText(`Die Artikelnummer ${nummer} ist bereits vergeben.`, { exact: true }).waitFor({ timeout: 5000 }).catch(() => {
          throw new OpError("effect:edit", `the taken number ${nummer} was not refused`);
        });
        await form.getByRole("button", { name: "Abbrechen", exact: true }).click();
        await form.waitFor({ state: "detached" });
        return `edit ${a.artikelnummer} (${said}): refused`;
      }
      await form.waitFor({ state: "detached", timeout: 10000 }).catch(async () => {
        throw new OpError("article form stayed open", (await form.locator(".text-bad").allTextContents()).join(" "));
      });
      const want = {
        artikelnummer: nummer,
        name: changes.name ?? a.name,
        mindestbestand: changes.min !== undefined ? parseDecimal(changes.min) : a.mindestbestand,
        ekPreis: changes.ek !== undefined ? parseDecimal(changes.ek) : a.ekPreis,
        lagerort: changes.lagerort ?? a.lagerort,
        notiz: changes.notiz ?? a.notiz,
        einheit: changes.einheit ?? a.einheit,
        sectionId: changes.section?.id ?? a.sectionId,
        menge: a.menge,
      };
      const pick = (x) => Object.fromEntries(Object.keys(want).map((k) => [k, x?.[k]]));
      const post = await s.waitDb((t) => JSON.stringify(pick(t.articles.find((x) => x.id === a.id))) === JSON.stringify(want), "edited article", 8000).catch(async (err) => {
        const t = await s.readDb();
        throw new OpError("effect:edit", `expected ${JSON.stringify(want)}, found ${JSON.stringify(pick(t.articles.find((x) => x.id === a.id)))}`);
      });
      expectEqual("edit writes no movement", post.movements.length, pre.movements.length);
      return `edit ${a.artikelnummer} (${said})`;
    },
  },

  // "Löschen" on a row, confirmed.
  delete: {
    applies: ({ pre }) => pre.articles.length > 0,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("artikel");
      const listed = listedArticles(pre.articles, s.view.artikel);
      if (listed.length === 0) return "nothing listed";
      const i = rowIndex(r, listed.length);
      const a = listed[i];
      const row = await articlesRow(page, i, a.artikelnummer);
      s.expectDialogs("artikel", [{ type: "confirm", message: `Artikel "${a.name}" (${a.artikelnummer}) wirklich löschen?` }]);
      await row.getByRole("button", { name: "Löschen", exact: true }).click();
      await s.dialogsDone("artikel");
      await s.waitDb((t) => !t.articles.some((x) => x.id === a.id), "deleted article");
      return `delete ${a.artikelnummer}`;
    },
  },

  // Settings: add a section with a picked colour (a name that exists is refused with an alert).
  secAdd: {
    applies: () => true,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("einstellungen");
      const name = r.chance(0.7) ? r.pick(SECTION_NAMES) + (r.chance(0.5) ? ` ${r.int(2, 99)}` : "") : r.pick(SECTION_NAMES);
      const colour = r.pick(COLOURS);
      const exists = pre.sections.some((x) => fold(x.name) === fold(name));
      const input = page.getByPlaceholder("Neue Sektion, z. B. Rohre", { exact: true });
      await input.fill(`  ${name}`);
      await page.getByRole("button", { name: `Farbe ${colour}`, exact: true }).click();
      if (exists) s.expectDialogs("einstellungen", [{ type: "alert", message: `Die Sektion "${name}" existiert bereits.` }]);
      if (r.chance(0.5)) await input.press("Enter");
      else await page.getByRole("button", { name: "Anlegen", exact: true }).click();
      if (exists) {
        await s.dialogsDone("einstellungen");
        await input.fill("");
        return `add section ${JSON.stringify(name)}: exists`;
      }
      const t = await s.waitDb((t) => t.sections.length > pre.sections.length, "new section");
      const added = t.sections.reduce((x, y) => (y.id > x.id ? y : x));
      expectEqual("secAdd", [added.name, added.farbe], [name, colour]);
      return `add section ${JSON.stringify(name)} ${colour}`;
    },
  },

  // Settings: rename a section through the prompt.
  secRename: {
    applies: ({ pre }) => pre.sections.length > 0,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("einstellungen");
      const i = Math.floor(r.next() * pre.sections.length);
      const sec = pre.sections[i];
      const other = byFrac(pre.sections, r.next());
      const answer = r.pick([`${r.pick(SECTION_NAMES)} ${r.int(2, 99)}`, sec.name.toUpperCase(), ` ${sec.name} `, other.name, "Neu · " + r.int(1, 99)]);
      const li = page.locator("main section").filter({ has: page.getByRole("heading", { name: "Sektionen verwalten" }) }).locator("ul > li").nth(i);
      const shown = (await li.locator("span.flex-1").textContent()).trim();
      if (shown !== sec.name) throw new OpError("section row not where the list puts it", `${shown} vs ${sec.name}`);
      s.expectDialogs("einstellungen", [{ type: "prompt", message: "Neuer Name für die Sektion:", answer }]);
      await li.getByRole("button", { name: "Umbenennen", exact: true }).click();
      await s.dialogsDone("einstellungen");
      const target = answer.trim();
      if (target && target !== sec.name) await s.waitDb((t) => t.sections.find((x) => x.id === sec.id)?.name === target, "renamed section");
      else await sleep(200);
      return `rename section ${JSON.stringify(sec.name)} → ${JSON.stringify(answer)}`;
    },
  },

  // Settings: delete a section; one with articles is refused with an alert.
  secDelete: {
    applies: ({ pre }) => pre.sections.length > 0,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("einstellungen");
      const counts = new Map();
      for (const a of pre.articles) counts.set(a.sectionId, (counts.get(a.sectionId) ?? 0) + 1);
      const empty = pre.sections.map((x, i) => [x, i]).filter(([x]) => !counts.get(x.id));
      const [sec, i] = empty.length && r.chance(0.75) ? byFrac(empty, r.next()) : byFrac(pre.sections.map((x, i) => [x, i]), r.next());
      const n = counts.get(sec.id) ?? 0;
      const li = page.locator("main section").filter({ has: page.getByRole("heading", { name: "Sektionen verwalten" }) }).locator("ul > li").nth(i);
      const shown = (await li.locator("span.flex-1").textContent()).trim();
      if (shown !== sec.name) throw new OpError("section row not where the list puts it", `${shown} vs ${sec.name}`);
      s.expectDialogs(
        "einstellungen",
        n > 0
          ? [{ type: "alert", message: `Die Sektion "${sec.name}" enthält noch ${n} Artikel. Bitte verschiebe die Artikel zuerst (Artikel bearbeiten → andere Sektion wählen).` }]
          : [{ type: "confirm", message: `Sektion "${sec.name}" löschen?` }],
      );
      await li.getByRole("button", { name: "Löschen", exact: true }).click();
      await s.dialogsDone("einstellungen");
      if (n === 0) await s.waitDb((t) => !t.sections.some((x) => x.id === sec.id), "deleted section");
      return `delete section ${JSON.stringify(sec.name)}${n ? ` (holds ${n}: refused)` : ""}`;
    },
  },

  // The journal, in a second tab or in the watched one with its filters: cancel a movement by its counter-booking.
  cancel: {
    applies: ({ pre }) => newestFirst(pre.movements).slice(0, 300).some((m) => m.typ !== "neu" && m.delta !== 0),
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const inJournal = op.tab === "bewegungen";
      const tab = inJournal ? "bewegungen" : "worker";
      const shown = inJournal ? journalRows(pre.movements, s.view.bewegungen) : newestFirst(pre.movements).slice(0, 300);
      const cand = shown.map((m, i) => [m, i]).filter(([m]) => m.typ !== "neu" && m.delta !== 0).slice(0, 40);
      if (cand.length === 0) return "nothing to cancel";
      const [m, i] = byFrac(cand, r.next());
      const page = inJournal ? await s.front("bewegungen") : await s.workerAt("bewegungen");
      const row = page.locator("main tbody tr").nth(i);
      await row.waitFor();
      const label = (await row.locator("td").nth(1).textContent()).trim();
      if (label !== m.label) throw new OpError("journal row not where the journal puts it", `${JSON.stringify(label)} vs ${JSON.stringify(m.label)}`);
      const article = pre.articles.find((a) => a.id === m.articleId);
      s.expectDialogs(
        tab,
        article
          ? [{ type: "confirm", message: `Buchung stornieren?\n${m.label}: ${m.delta > 0 ? "+" : ""}${formatNumber(m.delta)} ${m.einheit}\n\nEs wird eine Gegenbuchung (Korrektur) erstellt.` }]
          : [{ type: "alert", message: "Der Artikel existiert nicht mehr – Storno nicht möglich." }],
      );
      // Now and then a booking in the articles tab while the question is open.
      let pending = null;
      const listed = listedArticles(pre.articles, s.view.artikel);
      const other = op.concurrent && article ? listed.slice(0, 15).map((x, j) => [x, j]).find(([x]) => x.id !== article.id) : null;
      if (other) {
        const plan = s.expected.get(tab).at(-1);
        plan.during = async () => {
          const [x, j] = other;
          const a = await s.front("artikel");
          const row2 = await articlesRow(a, j, x.artikelnummer);
          await row2.getByRole("button", { name: "Zugang buchen", exact: true }).click();
          pending = await writeWhileAsked(ctx, `a receipt of 1 on ${x.artikelnummer}`, () => bookInDialog(s, a, "artikel", x, "zugang", "1", "", { startDir: "zugang" }));
        };
      }
      await row.getByRole("button", { name: "Buchung stornieren (Gegenbuchung erstellen)" }).click({ timeout: 60000 });
      await s.dialogsDone(tab, 30000);
      if (pending) {
        const booked = await pending.done;
        if (!booked.ok) throw booked.err;
        await checkBooked(s, pre, bookingEffect(other[0], 1, "zugang", ""), "receipt while a cancellation was asked");
      }
      if (article) await checkBooked(s, pre, bookingEffect(article, -m.delta, "korrektur", `Storno der Buchung vom ${formatDateTime(m.createdAt)}`), "cancel");
      else await sleep(200);
      if (op.close) await s.closeWorker();
      return `cancel ${m.typ} ${formatNumber(m.delta)} of ${JSON.stringify(m.label)}${inJournal ? " in bewegungen" : ""}${article ? "" : " (article gone: refused)"}${other ? `, a receipt on ${other[0].artikelnummer} in artikel while asked` : ""}`;
    },
  },

  // The watched journal's kind filter or search text.
  journal: {
    applies: () => true,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("bewegungen");
      const v = s.view.bewegungen;
      if (r.chance(0.45)) {
        const typ = r.pick(JOURNAL_TYPES);
        await page.getByRole("combobox", { name: "Typ" }).selectOption(typ);
        s.view.bewegungen = { ...v, typ };
        return `journal kind ${typ}`;
      }
      const m = byFrac(newestFirst(pre.movements).slice(0, 30), r.next());
      const text = m
        ? r.pick([m.label.slice(0, 3).toLowerCase(), ` ${m.label.slice(-6).toUpperCase()} `, m.notiz.slice(0, 7), "storno", "AUFTRAG", "zz", ""])
        : r.pick(["", "zz"]);
      await page.getByPlaceholder("Artikel oder Notiz suchen …", { exact: true }).fill(text);
      s.view.bewegungen = { ...v, suche: text };
      return `journal search ${JSON.stringify(text)}`;
    },
  },

  // An article CSV through the settings page's file input, in the settings tab or a second tab;
  // the second tab may be closed right after the import, or while it runs.
  csv: {
    applies: () => true,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const { text, rows, angelegt, uebersprungen } = makeCsv(r, pre, op.rows);
      const inWorker = op.tab === "worker";
      const pageName = inWorker ? "worker" : "einstellungen";
      const page = inWorker ? await s.workerAt("einstellungen", { fresh: !!op.close, cut: op.close === "lost" || op.close === "mid" }) : await s.front("einstellungen");
      const flash = `${angelegt} Artikel aus CSV importiert${uebersprungen ? `, ${uebersprungen} übersprungen (Artikelnummer existiert bereits)` : ""}. ✓`;
      const said = `CSV of ${rows} rows (${angelegt} new, ${uebersprungen} skipped) in ${inWorker ? "a second tab" : "einstellungen"}`;
      if (op.close === "mid") {
        // Closed while the import is still writing: nothing of it may stay.
        await page.evaluate(() => (window.__kbHold = true));
        await page.getByTestId("csv-file").setInputFiles({ name: "artikel.csv", mimeType: "text/csv", buffer: Buffer.from(text) });
        await page.waitForFunction(() => window.__kbHeld === true, null, { timeout: 20000 }).catch(() => {
          throw new OpError("effect:csv", "the import added nothing");
        });
        await s.closeWorker();
        let last = -1;
        for (let i = 0; i < 50; i++) {
          const n = (await s.readDb()).articles.length;
          if (n === last) break;
          last = n;
          await sleep(150);
        }
        if (last !== pre.articles.length) throw new OpError("effect:csv", `a tab closed in the middle of its import left ${last - pre.articles.length} of ${angelegt} articles`);
        return `${said}, tab closed in the middle of the import (nothing stored)`;
      }
      if (op.close === "lost") {
        // No tab hears of this write until it looks again.
        ctx.missed = true;
        await page.evaluate(() => (window.__kbCut = true));
        await page.getByTestId("csv-file").setInputFiles({ name: "artikel.csv", mimeType: "text/csv", buffer: Buffer.from(text) });
        await page.waitForFunction(() => window.__kbCutDone === true, null, { timeout: 30000 }).catch(() => {
          throw new OpError("effect:csv", "the import did not complete");
        });
        await s.closeWorker();
        const post = await s.waitDb((t) => t.articles.length >= pre.articles.length + angelegt, "imported articles", 20000);
        expectEqual("csv articles", post.articles.length - pre.articles.length, angelegt);
        return `${said}, tab gone between the commit and its own complete event`;
      }
      if (op.close === "after") {
        // Closed from inside the page the moment the flash shows: right after the import's commit.
        await page.evaluate((flash) => {
          new MutationObserver((_, obs) => {
            if (document.body.textContent.includes(flash)) {
              obs.disconnect();
              window.__kbImported = true;
            }
          }).observe(document.body, { subtree: true, childList: true, characterData: true });
        }, flash);
        await page.getByTestId("csv-file").setInputFiles({ name: "artikel.csv", mimeType: "text/csv", buffer: Buffer.from(text) });
        await page.waitForFunction(() => window.__kbImported === true, null, { polling: "raf", timeout: 30000 }).catch(() => {
          throw new OpError("effect:csv", `no flash "${flash}"`);
        });
        await s.closeWorker();
      } else if (inWorker) {
        await page.getByTestId("csv-file").setInputFiles({ name: "artikel.csv", mimeType: "text/csv", buffer: Buffer.from(text) });
        await page.getByText(flash, { exact: true }).waitFor({ timeout: 30000 }).catch(() => {
          throw new OpError("effect:csv", `no flash "${flash}"`);
        });
      } else {
        const show = await flashGiven(s, flash);
        await page.getByTestId("csv-file").setInputFiles({ name: "artikel.csv", mimeType: "text/csv", buffer: Buffer.from(text) });
        await flashCame(s, show, "csv");
      }
      const post = await s.waitDb((t) => t.articles.length >= pre.articles.length + angelegt, "imported articles", 20000);
      expectEqual("csv articles", post.articles.length - pre.articles.length, angelegt);
      return `${said}${op.close ? ", tab closed right after" : ""}`;
    },
  },

  // Restore a backup: the current data with the same ids and other content, an earlier export, or another shop.
  restore: {
    applies: () => true,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      let variant = op.variant;
      if (variant === "export" && s.exports.length === 0) variant = "same";
      const doc =
        variant === "same" ? sameIdsOtherContent(r, pre, s.clock) : variant === "export" ? JSON.parse(byFrac(s.exports, r.next())) : syntheticShop(r, s.clock);
      const page = await s.front("einstellungen");
      // Every record is replaced, whether or not the counts change.
      ctx.replaced = true;
      const show = await flashGiven(s, "Sicherung erfolgreich wiederhergestellt. ✓");
      s.expectDialogs("einstellungen", [{ type: "confirm", message: /^Achtung: Die Wiederherstellung ERSETZT alle vorhandenen Daten/ }]);
      await page.getByTestId("restore-file").setInputFiles({ name: "sicherung.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify(doc, null, 2)) });
      await s.dialogsDone("einstellungen");
      const want = restoredTables(doc);
      const same = (t) => JSON.stringify(restoredTables(t)) === JSON.stringify(want);
      await s.waitDb(same, "restored tables", 15000).catch(async () => {
        const t = await s.readDb();
        throw new OpError("effect:restore", `database differs from the backup: ${firstDifference(restoredTables(t), want)}`);
      });
      // A message given less than 4000 ms after another goes when the other's time is up: it may be gone already.
      await flashCame(s, show, "restore", 5000);
      return `restore ${variant} (${doc.articles.length} articles, ${doc.movements.length} movements)`;
    },
  },

  // "Sicherung (JSON)": the download is kept for a later restore, and must hold what the database holds.
  export: {
    applies: () => true,
    async run(ctx) {
      const { s, pre } = ctx;
      const page = await s.front("einstellungen");
      const [download] = await Promise.all([page.waitForEvent("download"), page.getByRole("button", { name: "Sicherung (JSON)" }).click()]);
      const { readFile } = await import("node:fs/promises");
      const text = await readFile(await download.path(), "utf8");
      const doc = JSON.parse(text);
      if (JSON.stringify(restoredTables(doc)) !== JSON.stringify(restoredTables(pre))) {
        throw new OpError("effect:export", `backup differs from the database: ${firstDifference(restoredTables(doc), restoredTables(pre))}`);
      }
      s.exports = [...s.exports.slice(-2), text];
      return `export backup (${doc.articles.length} articles)`;
    },
  },

  // "Alle Daten löschen", both questions answered with OK.
  deleteAll: {
    applies: () => true,
    async run(ctx) {
      const { s } = ctx;
      const page = await s.front("einstellungen");
      ctx.replaced = true;
      const show = await flashGiven(s, "Alle Daten wurden gelöscht.");
      s.expectDialogs("einstellungen", [
        { type: "confirm", message: "Wirklich ALLE Daten löschen? (Sektionen, Artikel, Bewegungen, Inventuren)" },
        { type: "confirm", message: /^Letzte Warnung: Das kann nicht rückgängig gemacht werden/ },
      ]);
      await page.getByRole("button", { name: "Alle Daten löschen" }).click();
      await s.dialogsDone("einstellungen");
      await s.waitDb((t) => t.sections.length + t.articles.length + t.movements.length + t.inventuren.length === 0, "empty tables");
      // The running stocktake goes once all four tables are cleared.
      for (let i = 0; (await s.localStorageItem("kistenwart.inventur", "einstellungen")) !== null; i++) {
        if (i > 40) throw new OpError("effect:deleteAll", "the running stocktake stayed in window storage");
        await sleep(50);
      }
      await flashCame(s, show, "deleteAll", 5000);
      return "delete all data";
    },
  },

  // "Beispieldaten laden" on the welcome card.
  demo: {
    applies: ({ pre }) => pre.sections.length === 0 && pre.articles.length === 0,
    async run(ctx) {
      const { s, pre } = ctx;
      await (await s.front("dashboard")).getByRole("button", { name: "Beispieldaten laden" }).click();
      const t = await s.waitDb((t) => t.articles.length === 14 && t.movements.length === pre.movements.length + 18, "demo data", 20000);
      const stock = Object.fromEntries(t.articles.map((a) => [a.artikelnummer, a.menge]));
      expectEqual("demo", [t.sections.length, stock["R-1001"], stock["P-2001"], stock["R-1003"], stock["K-4001"]], [4, 36, 12, 80, 17]);
      return "load demo data";
    },
  },

  // The stocktake: start, count, finish (sometimes with a withdrawal from a second tab while its question is open), abort.
  stStart: {
    applies: ({ s, pre }) => !s.view.inventur && pre.articles.length > 0,
    async run(ctx) {
      const { s } = ctx;
      const page = await s.front("inventur");
      await page.getByRole("button", { name: "Inventur starten" }).click();
      await page.getByRole("heading", { name: "Inventur läuft" }).waitFor();
      const stored = JSON.parse((await s.localStorageItem("kistenwart.inventur", "inventur")) ?? "null");
      expectEqual("stStart", stored, { startedAt: new Date(s.clock).toISOString(), counts: {} });
      s.view.inventur = stored;
      return "start stocktake";
    },
  },

  stCount: {
    applies: ({ s, pre }) => !!s.view.inventur && pre.articles.length > 0,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("inventur");
      const running = s.view.inventur;
      const numbers = new Map();
      for (const a of pre.articles) numbers.set(a.artikelnummer, (numbers.get(a.artikelnummer) ?? 0) + 1);
      // Rows near the top of each section's table (long tables render only those), with a number of their own.
      const rows = [];
      for (const sec of pre.sections) {
        const list = pre.articles.filter((a) => a.sectionId === sec.id).sort(byNumber).slice(0, 12);
        rows.push(...list.filter((a) => numbers.get(a.artikelnummer) === 1));
      }
      if (rows.length === 0) return "no countable row";
      const a = byFrac(rows, r.next());
      const key = String(a.id);
      const entry = running.counts[key];
      const mode = r.pick(["exact", "plus", "minus", "minus", "decimal", "invalid", "clear", "take", "negative", "blank"]);
      const k = r.int(1, 5);
      const text = {
        exact: plainDecimal(a.menge),
        plus: formatNumber(a.menge + k).replace(/\./g, ""),
        minus: plainDecimal(Math.max(0, a.menge - k)),
        decimal: formatNumber(Math.max(0, Math.round(a.menge) + 0.5)).replace(/\./g, ""),
        invalid: "abc",
        clear: "",
        take: null,
        negative: "-2",
        blank: "  ",
      }[mode];
      if (mode === "take" && !isCounted(entry)) {
        const row = page.getByRole("row").filter({ has: page.getByLabel(`Gezählt: ${a.artikelnummer}`, { exact: true }) });
        await row.getByRole("button", { name: "Soll übernehmen" }).click();
        running.counts = { ...running.counts, [key]: plainDecimal(a.menge) };
      } else {
        const t = text ?? plainDecimal(a.menge);
        const input = page.getByLabel(`Gezählt: ${a.artikelnummer}`, { exact: true });
        await input.fill(t);
        // Typing what the field shows already is no edit.
        if (t !== (entry ?? "")) running.counts = { ...running.counts, [key]: t };
        const shown = await input.inputValue();
        if (shown !== t) throw new OpError("effect:stCount field", `typed ${JSON.stringify(t)}, the field shows ${JSON.stringify(shown)}`);
      }
      const text0 = await s.localStorageItem("kistenwart.inventur", "inventur");
      const stored = JSON.parse(text0 ?? "null");
      if (stored?.counts?.[key] !== running.counts[key]) {
        throw new OpError("effect:stCount stored", `${a.artikelnummer} (id ${key}): expected ${JSON.stringify(running.counts[key])}, window storage holds ${text0?.slice(0, 300)}`);
      }
      return `count ${a.artikelnummer}: ${JSON.stringify(running.counts[key] ?? "")}${mode === "take" ? " (Soll übernehmen)" : ""}`;
    },
  },

  stFinish: {
    applies: ({ s }) => !!s.view.inventur,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const page = await s.front("inventur");
      const running = s.view.inventur;
      const counted = pre.articles.filter((a) => isCounted(running.counts[String(a.id)])).length;
      if (counted === 0) return "finish: nothing counted (button disabled)";
      const before = stocktakePositions(pre.articles, running.counts);
      if (before.length === 0) {
        s.expectDialogs("inventur", [{ type: "alert", message: "Es wurde noch kein Artikel gezählt." }]);
        await page.getByRole("button", { name: "Abschließen" }).click();
        await s.dialogsDone("inventur");
        return "finish: no usable count (alert)";
      }
      const d = before.filter((p) => p.diff !== 0).length;
      const w = round3(before.reduce((sum, p) => sum + p.wertdiff, 0));
      const question = `${before.length} Artikel gezählt, ${d} Differenz(en), Wertdifferenz ${formatMoney(w)}.\n\nInventur abschließen und Bestände korrigieren?`;
      // A withdrawal in a second tab while the question is open; the finish must count against it.
      let during;
      let meanwhile = "";
      let pending = null;
      let target = null;
      if (op.concurrent) {
        target = byFrac(before, r.next()).article;
        const k = r.int(1, 3);
        const list = [...pre.articles].sort(byNumber);
        const i = list.findIndex((x) => x.id === target.id);
        if (i >= 0 && i < 15) {
          during = async () => {
            const w = await s.workerAt("artikel");
            const row = await articlesRow(w, i, target.artikelnummer);
            await row.getByRole("button", { name: "Entnahme buchen", exact: true }).click();
            pending = await writeWhileAsked(ctx, `a withdrawal of ${k} on ${target.artikelnummer}`, () =>
              bookInDialog(s, w, "worker", target, "entnahme", String(k), "", { startDir: "entnahme" }),
            );
          };
          meanwhile = `, withdrawal ${k} on ${target.artikelnummer} from a second tab while the question was open`;
        } else target = null;
      }
      s.expectDialogs("inventur", [{ type: "confirm", message: question, during }]);
      // The click lasts until its question is answered, the booking in the second tab included.
      await page.getByRole("button", { name: "Abschließen" }).click({ timeout: 60000 });
      await s.dialogsDone("inventur", 30000).catch(async (err) => {
        const shown = await page.evaluate(READERS.inventur).catch((e) => e.message);
        throw new OpError(err.what, `${err.message}\nthe page: ${JSON.stringify(shown).slice(0, 600)}`);
      });
      const booked = pending ? await pending.done : null;
      if (booked && !booked.ok) throw booked.err;
      const post = await s.waitDb((t) => t.inventuren.length > pre.inventuren.length, "finished stocktake", 15000);
      await page.getByRole("heading", { name: "Inventur", exact: true }).waitFor();
      s.view.inventur = null;
      // The record's expected stock is the one when the finish wrote; each counted stock is the count then.
      const since = maxId(pre.movements);
      const fresh = post.movements.filter((m) => m.id > since);
      const withdrawal = target ? fresh.find((m) => m.typ === "entnahme" && m.articleId === target.id) : null;
      const finishMoves = fresh.filter((m) => m.typ === "inventur");
      const withdrawalFirst = withdrawal && (finishMoves.length === 0 || withdrawal.id < Math.min(...finishMoves.map((m) => m.id)));
      const atFinish = {
        ...pre,
        articles: pre.articles.map((a) => (withdrawalFirst && a.id === target.id ? { ...a, menge: withdrawal.neuerBestand } : a)),
      };
      const want = stocktakePositions(atFinish.articles, running.counts);
      const record = post.inventuren.reduce((x, y) => (y.id > x.id ? y : x));
      expectEqual(
        "stFinish record",
        record.positionen.map((p) => [p.artikelnummer, p.soll, p.ist, p.diff, p.wertdiff]),
        want.map((p) => [p.article.artikelnummer, p.soll, p.ist, p.diff, p.wertdiff]),
      );
      expectEqual(
        "stFinish stocks",
        want.map((p) => post.articles.find((a) => a.id === p.article.id)?.menge),
        want.map((p) => (withdrawal && !withdrawalFirst && p.article.id === target.id ? withdrawal.neuerBestand : p.ist)),
      );
      if ((await s.localStorageItem("kistenwart.inventur", "inventur")) !== null) throw new OpError("effect:stFinish", "the running stocktake stayed in window storage");
      return `finish stocktake (${before.length} positions, ${d} differences)${meanwhile}`;
    },
  },

  stAbort: {
    applies: ({ s }) => !!s.view.inventur,
    async run(ctx) {
      const { s } = ctx;
      const page = await s.front("inventur");
      s.expectDialogs("inventur", [{ type: "confirm", message: "Inventur wirklich abbrechen? Alle gezählten Werte gehen verloren." }]);
      await page.getByRole("button", { name: "Abbrechen" }).click();
      await s.dialogsDone("inventur");
      await page.getByRole("heading", { name: "Inventur", exact: true }).waitFor();
      s.view.inventur = null;
      return "abort stocktake";
    },
  },

  // The assistant books through its tool, the model's answers scripted.
  assistant: {
    applies: ({ pre }) => pre.articles.length > 0,
    async run(ctx, op, r) {
      const { s, pre } = ctx;
      const unique = pre.articles.filter((a) => pre.articles.filter((b) => fold(b.artikelnummer) === fold(a.artikelnummer)).length === 1);
      if (unique.length === 0) return "no article with a number of its own";
      const a = byFrac(unique, r.next());
      const delta = r.pick([-1, -2, -5, 3, 10, -0.5]);
      const notiz = r.pick([undefined, "Auftrag 26-" + r.int(100, 999)]);
      const input = { artikel: r.chance(0.5) ? a.artikelnummer : a.artikelnummer.toLowerCase(), delta, ...(notiz ? { notiz } : {}) };
      const id = `toolu_${r.int(1000, 9999)}`;
      const msg = (stop, ...content) => ({ id: "msg_model", type: "message", role: "assistant", model: "claude-opus-4-8", content, stop_reason: stop, usage: { input_tokens: 1, output_tokens: 1 } });
      const answer = `Gebucht: ${formatNumber(delta)} auf ${a.artikelnummer} (${id}).`;
      s.vendorReplies = [msg("tool_use", { type: "text", text: "Ich buche das." }, { type: "tool_use", id, name: "bestand_buchen", input }), msg("end_turn", { type: "text", text: answer })];
      const sentBefore = s.vendorSent.length;
      const page = await s.workerAt("ki");
      await page.evaluate((k) => localStorage.setItem("kistenwart.apikey", k), API_KEY);
      if (!(await page.evaluate(() => window.__kbKeyRead))) {
        // The page reads the key when it opens.
        await page.reload();
        await s.waitReady(page, "ki");
        await page.evaluate(() => (window.__kbKeyRead = true));
      }
      const prompt = `Buche ${formatNumber(delta)} auf ${a.artikelnummer}`;
      const box = page.getByPlaceholder(/^z\. B\. "Lege 20 Platten/);
      await box.fill(prompt);
      await box.press("Enter");
      await page.locator("main").getByText(answer, { exact: true }).waitFor({ timeout: 20000 }).catch(() => {
        throw new OpError("assistant gave no answer", s.vendorSent.length - sentBefore + " requests");
      });
      const sent = s.vendorSent.slice(sentBefore);
      if (sent.length !== 2) throw new OpError("effect:assistant", `${sent.length} requests reached the vendor, expected 2`);
      for (const q of sent) {
        if (q.headers["x-api-key"] !== API_KEY) throw new OpError("effect:assistant", "the request does not carry the stored key");
      }
      const result = sent[1].body.messages.at(-1).content.find?.((b) => b.type === "tool_result" && b.tool_use_id === id);
      if (!result || !result.content.includes('"ok":true')) throw new OpError("effect:assistant", `tool result ${JSON.stringify(result)}`);
      await checkBooked(s, pre, bookingEffect(a, delta, delta < 0 ? "entnahme" : "zugang", notiz ?? "KI-Assistent"), "assistant");
      if (op.close) await s.closeWorker();
      return `assistant books ${delta} on ${input.artikel}${op.close ? ", tab closed" : ""}`;
    },
  },

  // A watched tab frozen as the browser freezes a hidden one, a write in a second tab, the tab resumed.
  freeze: {
    applies: ({ pre }) => pre.articles.length > 0,
    async run(ctx, op, r) {
      const { s } = ctx;
      const name = byFrac(WATCHED, r.next());
      await s.freeze(name);
      let said;
      try {
        said = await OPS.book.run(ctx, { kind: "book", tab: "worker" }, r);
      } finally {
        await s.resume(name);
      }
      return `${name} frozen while: ${said}`;
    },
  },

  // A watched tab leaves its page through the sidebar and comes back: the page opens again after a gap.
  revisit: {
    applies: () => true,
    async run(ctx, op, r) {
      const { s } = ctx;
      const name = byFrac(WATCHED, r.next());
      const via = r.pick(["ki", ...WATCHED.filter((w) => w !== name)]);
      const page = await s.front(name);
      const nav = (route) => page.getByRole("navigation").getByRole("link", { name: ROUTES[route].nav, exact: true });
      await nav(via).click();
      await s.waitReady(page, via);
      await nav(name).click();
      await s.waitReady(page, name);
      await s.pageOpened(name);
      return `${name} goes to ${via} and back`;
    },
  },

  // The purchasing tab: an order quantity typed, or a row unticked / ticked.
  einkauf: {
    applies: ({ s }) => (s.view.einkauf?.ids.length ?? 0) > 0,
    async run(ctx, op, r) {
      const { s } = ctx;
      const page = await s.front("einkauf");
      const st = s.view.einkauf;
      const i = Math.floor(r.next() * Math.min(st.ids.length, 12));
      const id = st.ids[i];
      // The row shows the article as it stood when the suggestions were computed.
      const a = s.einkaufBasis.t.articles.find((x) => x.id === id);
      const row = page.locator("main tbody tr[data-row]").nth(i);
      const nummer = (await row.locator("td").nth(1).locator("div").nth(1).textContent()).trim();
      if (nummer !== a.artikelnummer) throw new OpError("purchasing row not where the list puts it", `${nummer} vs ${a.artikelnummer}`);
      if (r.chance(0.6)) {
        const text = r.pick(["0", "3", "2,5", "abc", "", "12", "1.000,5"]);
        await row.locator("input[inputmode=decimal]").fill(text);
        st.texts = new Map(st.texts).set(id, text);
        return `purchasing quantity of ${a.artikelnummer}: ${JSON.stringify(text)}`;
      }
      await row.locator("input[type=checkbox]").click();
      st.ticked = new Map(st.ticked).set(id, !st.ticked.get(id));
      return `purchasing ${st.ticked.get(id) ? "tick" : "untick"} ${a.artikelnummer}`;
    },
  },

  // The day turns: the clock jumps past the next local midnight.
  day: {
    applies: () => true,
    async run(ctx) {
      return "the day turns";
    },
  },
};

// ---- CSV files ----

function makeCsv(r, pre, rows) {
  const long = r.chance(0.5);
  const header = long
    ? "Artikelnummer;Name;Sektion;Menge;Einheit;Mindestbestand;Lagerort;EK-Preis;VK-Preis;Lieferant;Gewicht (kg);Maße;Notiz"
    : "Artikelnummer;Name;Sektion;Menge;Einheit;Mindestbestand;Lagerort;Preis;Notiz";
  const taken = numbersOf(pre.articles);
  const lines = [header];
  let angelegt = 0;
  let uebersprungen = 0;
  const q = (v) => (/[;"\n]/.test(v) ? `"${v.replace(/"/g, '""')}"` : v);
  for (let i = 0; i < rows; i++) {
    const kind = r.next();
    const existing = byFrac(pre.articles, r.next());
    let nummer;
    if (kind < 0.1 && existing) nummer = r.chance(0.5) ? existing.artikelnummer : existing.artikelnummer.toUpperCase();
    else if (kind < 0.15 && i > 0) nummer = lines.length > 1 ? lines[1 + Math.floor(r.next() * (lines.length - 1))].split(";")[0].replace(/"/g, "") : "";
    else if (kind < 0.25) nummer = "";
    else nummer = `C-${r.int(1, 99)}${String.fromCharCode(65 + r.int(0, 25))}${i}`;
    const name = r.chance(0.05) ? "" : articleName(r);
    const section = r.pick(["", "Rohre", "platten", "Import", "Größen", ...pre.sections.slice(0, 3).map((x) => x.name)]);
    const menge = r.pick(["5", "0", "2,5", "-1", "abc", "12", "1.234,5", ""]);
    const einheit = r.pick(["", "Stück", "m", "Stk", "kg"]);
    const min = r.pick(["", "3", "10", "0"]);
    const price = r.pick(["", "4,9", "12", "0,5"]);
    const notiz = r.pick(["", "aus CSV", 'mit "Zitat"', "a;b"]);
    const fields = long
      ? [nummer, name, section, menge, einheit, min, r.pick(PLACES), price, r.pick(["", "7,5"]), r.pick(["", "Vessler"]), "", "", notiz]
      : [nummer, name, section, menge, einheit, min, r.pick(PLACES), price, notiz];
    lines.push(fields.map(q).join(";"));
    if (name.trim() === "") continue;
    if (nummer.trim() !== "" && taken.has(fold(nummer.trim()))) {
      uebersprungen++;
      continue;
    }
    if (nummer.trim() !== "") taken.add(fold(nummer.trim()));
    angelegt++;
  }
  return { text: (r.chance(0.5) ? "\ufeff" : "") + lines.join("\r\n") + "\r\n", rows, angelegt, uebersprungen };
}

// ---- backups ----

const BACKUP_KEYS = {
  sections: ["id", "name", "farbe", "createdAt"],
  articles: ["id", "artikelnummer", "name", "sectionId", "menge", "einheit", "mindestbestand", "lagerort", "ekPreis", "vkPreis", "lieferant", "gewicht", "masse", "notiz", "createdAt", "updatedAt"],
  movements: ["id", "articleId", "label", "einheit", "delta", "neuerBestand", "typ", "notiz", "von", "createdAt"],
  inventuren: ["id", "startedAt", "finishedAt", "positionen", "differenzen", "wertdifferenz"],
};

/** The four tables as a restore must leave them: records by id, the fields the backup carries. */
export function restoredTables(t) {
  const out = {};
  for (const [table, keys] of Object.entries(BACKUP_KEYS)) {
    out[table] = [...(t[table] ?? [])]
      .map((rec) => Object.fromEntries(keys.map((k) => [k, k.endsWith("At") && rec[k] ? new Date(rec[k]).toISOString() : (rec[k] ?? null)])))
      .sort((a, b) => a.id - b.id);
  }
  return out;
}

function firstDifference(a, b) {
  for (const table of Object.keys(BACKUP_KEYS)) {
    if (a[table].length !== b[table].length) return `${table}: ${a[table].length} records vs ${b[table].length}`;
    for (let i = 0; i < a[table].length; i++) {
      const x = JSON.stringify(a[table][i]);
      const y = JSON.stringify(b[table][i]);
      if (x !== y) return `${table}[${i}]: ${x} vs ${y}`;
    }
  }
  return "none";
}

function backupDoc(t, now) {
  return {
    app: "kistenwart",
    version: 2,
    exportedAt: new Date(now).toISOString(),
    sections: t.sections,
    articles: t.articles.map(({ bild, ...a }) => ({ ...a, bildDataUrl: null })),
    movements: t.movements,
    inventuren: t.inventuren,
  };
}

// The current data with every id kept and what the pages show changed: labels,
// changes and units of the newest movements, names, stocks and sections.
function sameIdsOtherContent(r, pre, now) {
  const t = JSON.parse(JSON.stringify(pre));
  const newest = new Set(newestFirst(t.movements).slice(0, 8).map((m) => m.id));
  for (const m of t.movements) {
    if (!newest.has(m.id) || r.chance(0.3)) continue;
    m.label = `${m.label} (alt)`;
    if (r.chance(0.5)) m.delta = round3(m.delta + r.pick([-1, 1, 2]));
    if (r.chance(0.3)) m.einheit = r.pick(UNITS);
  }
  for (const a of t.articles) {
    if (r.chance(0.4)) a.name = `${a.name} ·`;
    if (r.chance(0.4)) a.menge = round3(Math.max(0, a.menge + r.pick([-2, -1, 1, 3])));
    if (r.chance(0.2)) a.mindestbestand = r.pick([null, 0, 5, 50]);
  }
  for (const sec of t.sections) if (r.chance(0.5)) sec.name = `${sec.name} II`;
  return backupDoc(t, now);
}

// Another shop: a few sections and articles with their journal, some of it today,
// some within the last weeks and some months old.
function syntheticShop(r, now) {
  const day = 24 * 3600 * 1000;
  const iso = (ms) => new Date(ms).toISOString();
  const sections = [];
  const nSec = r.int(1, 4);
  let sid = r.int(1, 5);
  for (let i = 0; i < nSec; i++) sections.push({ id: sid++, name: r.pick(SECTION_NAMES) + (i ? ` ${i}` : ""), farbe: r.pick(COLOURS), createdAt: iso(now - 200 * day) });
  const articles = [];
  const movements = [];
  let aid = r.int(1, 20);
  let mid = r.int(1, 30);
  const nArt = r.int(0, 25);
  for (let i = 0; i < nArt; i++) {
    const menge = r.pick([0, 1, 4, 12, 36, 2.5, 100]);
    const a = {
      id: aid++,
      artikelnummer: `S-${100 + i}`,
      name: articleName(r),
      sectionId: r.chance(0.9) ? byFrac(sections, r.next()).id : 999,
      menge,
      einheit: r.pick(UNITS),
      mindestbestand: r.pick([null, null, 0, 5, 10, 20]),
      lagerort: r.pick(PLACES),
      ekPreis: r.pick([null, 4.9, 12, 0.5, 189]),
      vkPreis: null,
      lieferant: r.pick(["", "Vessler"]),
      gewicht: null,
      masse: "",
      notiz: r.pick(NOTES),
      createdAt: iso(now - 150 * day),
      updatedAt: iso(now - 2 * day),
    };
    articles.push(a);
    const n = r.int(0, 4);
    for (let k = 0; k < n; k++) {
      const age = r.pick([r.int(0, 3600_000), r.int(1, 30) * day, r.int(90, 120) * day]);
      const delta = r.pick([-1, -3, -6, 2, 10]);
      movements.push({ id: mid++, articleId: a.id, label: `${a.artikelnummer} · ${a.name}`, einheit: a.einheit, delta, neuerBestand: menge, typ: delta < 0 ? "entnahme" : "zugang", notiz: "", von: "", createdAt: iso(now - age) });
    }
  }
  const inventuren = r.chance(0.4)
    ? [{ id: r.int(1, 9), startedAt: iso(now - 10 * day), finishedAt: iso(now - 10 * day + 3600_000), positionen: [{ artikelnummer: "S-100", name: "Alt", einheit: "m", soll: 3, ist: 2, diff: -1, wertdiff: -4.9 }], differenzen: 1, wertdifferenz: -4.9 }]
    : [];
  return { app: "kistenwart", version: 2, exportedAt: iso(now), sections, articles, movements, inventuren };
}

// ---- generating a sequence ----

// One deck holds every kind of write, dealt in a shuffled order; a kind that
// cannot apply now is preceded by the step that makes it apply.
const DECK = [
  ["book", { tab: "artikel" }], ["book", { tab: "artikel" }], ["book", { tab: "artikel" }], ["book", { tab: "worker" }], ["book", { tab: "worker", close: true }],
  ["enter", {}], ["enter", {}], ["enter", {}],
  ["filter", {}], ["filter", {}], ["filter", {}],
  ["create", {}], ["create", {}], ["create", {}],
  ["edit", {}], ["edit", {}], ["edit", {}],
  ["delete", {}],
  ["secAdd", {}], ["secRename", {}], ["secDelete", {}],
  ["cancel", {}], ["cancel", { close: true }], ["cancel", { concurrent: true }], ["cancel", { tab: "bewegungen" }],
  ["journal", {}], ["journal", {}],
  ["csv", { tab: "einstellungen", rows: 8 }], ["csv", { tab: "worker", rows: 30 }], ["csv", { tab: "worker", rows: 150, close: "after" }], ["csv", { tab: "worker", rows: 150, close: "lost" }], ["csv", { tab: "einstellungen", rows: 60 }], ["csv", { tab: "worker", rows: 120, close: "mid" }],
  ["restore", { variant: "same" }], ["restore", { variant: "same" }], ["restore", { variant: "export" }], ["restore", { variant: "synthetic" }],
  ["export", {}],
  ["deleteAll", {}], ["demo", {}],
  ["stStart", {}], ["stCount", {}], ["stCount", {}], ["stCount", {}], ["stCount", {}], ["stFinish", {}], ["stFinish", { concurrent: true }], ["stAbort", {}],
  ["assistant", {}], ["assistant", { close: true }],
  ["freeze", {}], ["revisit", {}], ["revisit", {}],
  ["einkauf", {}], ["einkauf", {}],
  ["day", {}],
];

// What to do first when a kind cannot apply.
const PREREQ = {
  book: "create", enter: "create", edit: "create", delete: "create", assistant: "create", freeze: "create",
  secRename: "secAdd", secDelete: "secAdd", cancel: "book", demo: "deleteAll",
  stCount: "stStart", stFinish: "stStart", stAbort: "stStart", stStart: "create",
};

export class Generator {
  constructor(seed) {
    this.r = makeRng(seed);
    this.deck = [];
    this.tries = 0;
  }

  /** The next step for the state `ctx` ({ s, pre }). */
  next(ctx) {
    const r = this.r;
    if (this.deck.length === 0) this.deck = r.shuffle(DECK);
    // A fresh shop starts with its demo data most of the time.
    if (ctx.pre.sections.length === 0 && ctx.pre.articles.length === 0 && r.chance(0.6)) {
      const card = this.deck.findIndex(([k]) => k === "demo");
      if (card >= 0) this.deck.splice(card, 1);
      return this.make("demo", {});
    }
    const [kind, flags] = this.deck[0];
    if (!OPS[kind].applies(ctx)) {
      if (kind === "stStart" && ctx.s.view.inventur) {
        this.deck.shift();
        this.tries = 0;
        return this.next(ctx);
      }
      // A step that should make the kind apply may do nothing (a filter that lists no article): twice is enough.
      const pre = PREREQ[kind];
      if (pre && OPS[pre].applies(ctx) && this.tries++ < 2) return this.make(pre, pre === "book" ? { tab: "artikel" } : {});
      this.deck.shift();
      this.tries = 0;
      return this.next(ctx);
    }
    this.deck.shift();
    this.tries = 0;
    return this.make(kind, flags);
  }

  make(kind, flags) {
    const r = this.r;
    return { kind, ...flags, seed: r.int(1, 2 ** 31 - 1), dt: kind === "day" ? "day" : r.int(5_000, 900_000) };
  }
}

/** Runs one step: moves the clock, does the write and returns its description. */
export async function runStep(ctx, op) {
  const r = makeRng(op.seed);
  if (!OPS[op.kind].applies(ctx)) return { said: `${op.kind}: does not apply now`, skipped: true };
  return { said: await OPS[op.kind].run(ctx, op, r) };
}
