// Articles page: Enter in the search field, booking beyond the stock, editing
// master data, and the detail view's movement history.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import {
  articleRecord,
  articleRow,
  dialog,
  eventually,
  field,
  fixClock,
  loadDemoData,
  readTables,
  rowCells,
  squash,
  writeTables,
  assertInOrder,
  NBSP,
  SEARCH_PLACEHOLDER,
} from "./lib/app.mjs";

async function openArticles(page, url) {
  await page.goto(url("/artikel"));
  await articleRow(page, "R-1001").waitFor();
  return page.getByPlaceholder(SEARCH_PLACEHOLDER, { exact: true });
}

const bookingHeadings = (page) => page.getByRole("heading", { level: 2, name: /^Buchung: / });

test("Enter in the search field opens the withdrawal by the number and single-result rules", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:00:00+01:00");
  await loadDemoData(page, url);

  // Stocks after the demo bookings: R-1001 36 m, K-4003 3 Paket, P-2002 4 Platte.
  const cases = [
    { what: "lower-case number while a section filter hides it", chips: ["Platten"], text: "r-1001", opens: "PVC-U Rohr DN 50", preview: "Neuer Bestand: 35 m" },
    { what: "part of a name that leaves one article listed", chips: [], text: "kabelbinder", opens: "Kabelbinder 300 mm (Pack à 100)", preview: "Neuer Bestand: 2 Paket" },
    { what: "empty field while the filters leave one article", chips: ["Platten", "Nur kritische"], text: "", opens: "PP Platte 8 mm (2×1 m)", preview: "Neuer Bestand: 3 Platte" },
    { what: "text that lists several articles", chips: [], text: "rohr", opens: null },
    { what: "number typed with blanks around it", chips: ["Rohre"], text: "  e-3003 ", opens: "Rundstahl Ø 20 mm (3 m)", preview: "Neuer Bestand: 6 Stange" },
  ];
  for (const c of cases) {
    const search = await openArticles(page, url);
    for (const chip of c.chips) await page.getByRole("button", { name: chip, exact: true }).click();
    await search.fill(c.text);
    await search.press("Enter");
    if (c.opens) {
      const dlg = dialog(page, `Buchung: ${c.opens}`);
      await dlg.waitFor({ timeout: 5000 }).catch(() => assert.fail(`${c.what}: no withdrawal dialog for "${c.opens}"`));
      assert.match(squash(await dlg.textContent()), new RegExp(c.preview.replace(/[()]/g, "\\$&")), c.what);
    } else {
      // Nothing may open; give the page a moment to react before looking.
      await page.waitForTimeout(400);
      assert.equal(await bookingHeadings(page).count(), 0, `${c.what}: no dialog`);
    }
    assert.equal(await search.inputValue(), c.text, `${c.what}: search text unchanged`);
  }
});

test("a withdrawal larger than the stock books down to 0 and records the real change", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:00:00+01:00");
  await loadDemoData(page, url);
  await openArticles(page, url);

  await articleRow(page, "R-1001").getByRole("button", { name: "Entnahme buchen", exact: true }).click();
  const dlg = dialog(page, "Buchung: PVC-U Rohr DN 50");
  await dlg.waitFor();
  assert.match(squash(await dlg.textContent()), /R-1001 · Aktueller Bestand: 36 m/);
  await field(dlg, "Menge (m)").fill("100");
  await field(dlg, "Notiz (z. B. Auftragsnummer)").fill("  Auftrag 7  ");
  await eventually(async () => assert.match(squash(await dlg.textContent()), /Neuer Bestand: 0 m/));
  await dlg.getByRole("button", { name: "Buchen", exact: true }).click();
  await dlg.waitFor({ state: "detached" });

  await eventually(async () => assert.equal((await rowCells(articleRow(page, "R-1001"))).Bestand, "0 m"));
  const { articles, movements } = await readTables(page, ["articles", "movements"]);
  const article = articles.find((a) => a.artikelnummer === "R-1001");
  assert.equal(article.menge, 0);
  const mine = movements.filter((m) => m.articleId === article.id);
  assert.equal(mine.length, 3, "neu, demo withdrawal, this withdrawal");
  const last = mine.at(-1);
  assert.deepEqual(
    { delta: last.delta, neuerBestand: last.neuerBestand, typ: last.typ, notiz: last.notiz, label: last.label, einheit: last.einheit },
    { delta: -36, neuerBestand: 0, typ: "entnahme", notiz: "Auftrag 7", label: "R-1001 · PVC-U Rohr DN 50", einheit: "m" },
  );
});

test("editing an article changes its master data but never its stock or movements", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:00:00+01:00");
  await loadDemoData(page, url);
  const before = await readTables(page, ["articles", "movements"]);
  const original = before.articles.find((a) => a.artikelnummer === "R-1001");

  await fixClock(context, "2026-12-15T10:15:00+01:00");
  await openArticles(page, url);
  await articleRow(page, "R-1001").getByRole("button", { name: "Bearbeiten", exact: true }).click();
  const form = dialog(page, "Artikel bearbeiten");
  await form.waitFor();
  const text = squash(await form.textContent());
  assert.match(text, /Bestand Über Buchungen ändern|BestandÜber Buchungen ändern/);
  assert.equal(await form.getByText("Anfangsbestand", { exact: true }).count(), 0, "no start stock field when editing");
  assert.equal(await field(form, "EK-Preis (€ / Einheit)").inputValue(), "4.9", "stored number shown with a point");

  // Another article's number in other letter case is refused, and nothing is written.
  await field(form, "Artikelnummer").fill("r-1002");
  await form.getByRole("button", { name: "Speichern", exact: true }).click();
  await form.getByText("Die Artikelnummer r-1002 ist bereits vergeben.", { exact: true }).waitFor();

  await field(form, "Artikelnummer").fill("R-1001");
  await field(form, "Name *").fill("PVC-U Rohr DN 50 grau");
  await field(form, "Einheit").selectOption("Stück");
  await form.getByRole("button", { name: "Speichern", exact: true }).click();
  await form.waitFor({ state: "detached" });

  await eventually(async () => {
    const cells = await rowCells(articleRow(page, "R-1001"));
    assert.match(cells.Artikel, /^PVC-U Rohr DN 50 grau/);
    assert.equal(cells.Bestand, "36 Stück");
  });
  const after = await readTables(page, ["articles", "movements"]);
  const edited = after.articles.find((a) => a.id === original.id);
  assert.deepEqual(
    { ...edited, name: original.name, einheit: original.einheit, updatedAt: original.updatedAt },
    original,
    "only name, unit and change time differ",
  );
  assert.equal(edited.name, "PVC-U Rohr DN 50 grau");
  assert.equal(edited.einheit, "Stück");
  assert.equal(edited.menge, 36);
  assert.equal(edited.updatedAt, new Date("2026-12-15T10:15:00+01:00").toISOString());
  assert.deepEqual(after.movements, before.movements, "movements untouched, old labels and units kept");
});

test("detail view lists the last 10 movements newest first and follows a booking made from it", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T10:00:00+01:00");
  await page.goto(url("/artikel"));
  await page.getByText("Noch keine Artikel – leg den ersten an!", { exact: true }).waitFor();

  // Twelve movements whose ids mostly run against their times, so an order by id
  // shows up; #5 and #6 share one time stamp and then come in ascending id.
  // #4 was booked while the unit was "Stück".
  const kinds = ["neu", "zugang", "entnahme", "korrektur", "inventur", "zugang", "entnahme", "zugang", "korrektur", "entnahme", "zugang", "entnahme"];
  const deltas = [20, 5, -2.5, 0, -1, 3, -4, 2, 0.25, -6, 1.5, -3];
  let stock = 0;
  const movements = kinds.map((typ, i) => {
    stock += deltas[i];
    const minute = i === 6 ? 5 : i;
    return {
      id: i === 5 ? 50 : i === 6 ? 51 : 100 - i,
      articleId: 1,
      label: "D-1 · Testrohr",
      einheit: i === 4 ? "Stück" : "m",
      delta: deltas[i],
      neuerBestand: stock,
      typ,
      notiz: i === 3 ? "" : `Beleg ${String(i + 1).padStart(2, "0")}`,
      von: "",
      createdAt: `2026-12-${String(minute + 1).padStart(2, "0")}T08:${String(minute).padStart(2, "0")}:00+01:00`,
    };
  });
  await writeTables(page, {
    sections: [{ id: 1, name: "Rohre", farbe: "#fbbf24", createdAt: "2026-12-01T08:00:00+01:00" }],
    articles: [
      articleRecord({ id: 1, artikelnummer: "D-1", name: "Testrohr", menge: stock, einheit: "m", mindestbestand: 20, lagerort: "Halle 9", ekPreis: 2, notiz: "Vorsicht" }),
      articleRecord({ id: 2, artikelnummer: "D-2", name: "Anderes Rohr", menge: 1, einheit: "m" }),
    ],
    movements: [
      ...movements,
      { id: 200, articleId: 2, label: "D-2 · Anderes Rohr", einheit: "m", delta: 1, neuerBestand: 1, typ: "neu", notiz: "Fremd", von: "", createdAt: "2026-12-14T08:00:00+01:00" },
    ],
  });
  assert.equal(stock, 15.25);
  await page.reload();
  await articleRow(page, "D-1").getByText("D-1", { exact: true }).click();
  const detail = dialog(page, "Testrohr");
  await detail.waitFor();

  const labels = { neu: "Neu angelegt", zugang: "Zugang", entnahme: "Entnahme", korrektur: "Korrektur", inventur: "Inventur" };
  const fmt = (n) => n.toLocaleString("de-DE", { maximumFractionDigits: 3 });
  const when = (iso) =>
    new Date(iso).toLocaleString("de-DE", { timeZone: "Europe/Berlin", day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit", minute: "2-digit" });
  const lineParts = (m) => [
    labels[m.typ] + (m.notiz ? ` · ${m.notiz}` : ""),
    when(m.createdAt),
    `${m.delta >= 0 ? "+" : ""}${fmt(m.delta)} ${m.einheit}`,
    `→ ${fmt(m.neuerBestand)}`,
  ];
  const byIndex = (order) => order.map((i) => movements[i]);
  const shown = byIndex([11, 10, 9, 8, 7, 5, 6, 4, 3, 2]);
  assert.equal(when(movements[0].createdAt), "01.12.2026, 08:00");

  const text = squash(await detail.textContent());
  for (const fact of ["D-1", "Rohre", "Halle 9", '„Vorsicht"']) assert.ok(text.includes(fact), `facts line: ${fact}`);
  assertInOrder(text, "Bestand", ["15,25 m", "Mindestbestand", "20 m", "Lagerwert", `30,50${NBSP}€`], "figures:");
  assertInOrder(text, "Letzte Bewegungen", shown.flatMap(lineParts), "movements:");
  for (const gone of ["Beleg 01", "Beleg 02", "Fremd"]) assert.ok(!text.includes(gone), `"${gone}" not listed`);

  // Booking from the detail view replaces it; opening it again shows the new movement on top.
  await detail.getByRole("button", { name: "Entnahme", exact: true }).click();
  const booking = dialog(page, "Buchung: Testrohr");
  await booking.waitFor();
  await field(booking, "Menge (m)").fill("2");
  await booking.getByRole("button", { name: "Buchen", exact: true }).click();
  await booking.waitFor({ state: "detached" });
  assert.equal(await page.getByRole("heading", { level: 2, name: "Testrohr", exact: true }).count(), 0, "back to the bare list");

  await articleRow(page, "D-1").getByText("D-1", { exact: true }).click();
  await detail.waitFor();
  const booked = { typ: "entnahme", notiz: "", delta: -2, neuerBestand: 13.25, einheit: "m", createdAt: "2026-12-15T10:00:00+01:00" };
  await eventually(async () => {
    const t = squash(await detail.textContent());
    assertInOrder(t, "Bestand", ["13,25 m"], "figures after booking:");
    assertInOrder(t, "Letzte Bewegungen", [booked, ...shown.slice(0, 9)].flatMap(lineParts), "movements after booking:");
    assert.ok(!t.includes("Beleg 03"), "still ten lines");
  });
});

test("a booking and a deletion in a second tab reach the open list at once", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:00:00+01:00");
  await loadDemoData(page, url);
  await openArticles(page, url);
  const countLine = async (p) => squash(await p.getByText(/^\d+ von \d+ Artikeln/).textContent()).replace(/ Artikeln.*/, "");
  const before = await countLine(page);
  const [listed, all] = before.split(" von ").map(Number);

  const other = await context.newPage();
  await openArticles(other, url);
  await articleRow(other, "R-1001").getByRole("button", { name: "Zugang buchen", exact: true }).click();
  const dlg = dialog(other, "Buchung: PVC-U Rohr DN 50");
  await field(dlg, "Menge (m)").fill("4");
  await dlg.getByRole("button", { name: "Buchen", exact: true }).click();
  await dlg.waitFor({ state: "detached" });
  await eventually(async () => assert.equal((await rowCells(articleRow(page, "R-1001"))).Bestand, "40 m", "the first tab shows the booking"));

  other.once("dialog", (d) => d.accept());
  await articleRow(other, "K-4003").getByRole("button", { name: "Löschen", exact: true }).click();
  await eventually(async () => assert.equal(await articleRow(page, "K-4003").count(), 0, "the deleted article left the first tab"));
  assert.equal(await countLine(page), `${listed - 1} von ${all - 1}`);
  await other.close();
});

test("a long list: rows near the viewport only, the last one reached by scrolling and booked there, then a search", async ({ page, url }) => {
  await page.goto(url("/artikel"));
  const n = 500;
  await writeTables(page, {
    sections: [{ id: 1, name: "Lager", farbe: "#fbbf24", createdAt: "2026-12-01T08:00:00+01:00" }],
    articles: Array.from({ length: n }, (_, k) =>
      articleRecord({ id: k + 1, artikelnummer: `L-${String(k + 1).padStart(3, "0")}`, name: `Teil ${k + 1}`, menge: 10 }),
    ),
  });
  await page.reload();
  await articleRow(page, "L-001").waitFor();
  const rendered = () => page.locator("tbody tr[data-row]").count();
  assert.ok((await rendered()) < n, "only the rows near the viewport are in the document");

  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  const last = articleRow(page, `L-${n}`);
  await last.waitFor();
  await last.getByRole("button", { name: "Zugang buchen", exact: true }).click();
  const dlg = dialog(page, `Buchung: Teil ${n}`);
  await field(dlg, "Menge (Stück)").fill("2");
  await dlg.getByRole("button", { name: "Buchen", exact: true }).click();
  await dlg.waitFor({ state: "detached" });
  // The search field takes the focus back, which scrolls it into view.
  await eventually(async () => {
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    assert.equal((await rowCells(articleRow(page, `L-${n}`))).Bestand, "12 Stück");
  });

  // A search after the scroll lists its hits whole; taking it back gives every row again.
  await page.getByPlaceholder(SEARCH_PLACEHOLDER, { exact: true }).fill("l-49");
  await eventually(async () => assert.equal(await rendered(), 10, "L-490 to L-499"));
  await page.getByPlaceholder(SEARCH_PLACEHOLDER, { exact: true }).fill("");
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await articleRow(page, `L-${n}`).waitFor();
});
