// Purchasing page: the demo data's suggestions, an edited quantity, an
// unticked row and the purchase orders printed per supplier; writes in a
// second tab reaching the open page.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { articleRecord, articleRow, dialog, eventually, field, fixClock, loadDemoData, NBSP, rowCells, writeTables } from "./lib/app.mjs";

// Print windows must not block on the print dialog: stub print on each window the page opens.
function stubPrintOfPopups() {
  const open = window.open;
  window.__kbPrinted = 0;
  window.open = function (...args) {
    const w = open.apply(this, args);
    if (w) w.print = () => window.__kbPrinted++;
    return w;
  };
}

const money = (s) => s.replaceAll(NBSP, " ");

test("demo suggestions, one quantity changed, one row unticked, one purchase order per supplier", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:00:00+01:00");
  await context.addInitScript(stubPrintOfPopups);
  await loadDemoData(page, url);
  await page.getByRole("link", { name: "Einkauf" }).click();
  await page.getByRole("heading", { name: "Einkauf", exact: true }).waitFor();

  const rows = page.locator("tbody tr");
  await eventually(async () => assert.equal(await rows.count(), 4));
  const table = [];
  for (let i = 0; i < 4; i++) {
    const cells = await rowCells(rows.nth(i));
    table.push([cells.Artikel, cells.Bestand, cells["Verbrauch / Tag"], cells.Reichweite, cells.Lieferant, money(cells["EK-Preis"])]);
  }
  assert.deepEqual(table, [
    ["PVC-U Rohr DN 110R-1002", "12 mmin. 20", "–", "kein Verbrauch", "Kunststoff-Nord GmbH", "9,80 €"],
    ["PP Platte 8 mm (2×1 m)P-2002", "4 Plattemin. 6", "–", "kein Verbrauch", "Kunststoff-Nord GmbH", "54,00 €"],
    ["Rundstahl Ø 20 mm (3 m)E-3003", "7 Stangemin. 10", "–", "kein Verbrauch", "Stahlhandel Quarnholt", "14,50 €"],
    ["Kabelbinder 300 mm (Pack à 100)K-4003", "3 Paketmin. 4", "–", "kein Verbrauch", "Vessler", "5,90 €"],
  ]);
  const quantity = (nr) => page.getByLabel(`Bestellmenge ${nr}`, { exact: true });
  const values = [];
  for (const nr of ["R-1002", "P-2002", "E-3003", "K-4003"]) values.push(await quantity(nr).inputValue());
  assert.deepEqual(values, ["28", "8", "13", "5"]);

  const footer = page.getByText(/Position\(en\) ausgewählt/);
  const printButton = page.getByRole("button", { name: /^Bestellungen drucken/ });
  assert.equal(
    money(await footer.textContent()),
    "4 Position(en) ausgewählt · Bestellwert ca. 924,40 € (netto) · Beim Drucken wird automatisch je Lieferant eine eigene Bestellung erstellt.",
  );

  await quantity("P-2002").fill("2,5");
  await page.getByRole("checkbox", { name: "E-3003 bestellen" }).uncheck();
  // 28 × 9,80 + 2,5 × 54 + 5 × 5,90
  assert.match(money(await footer.textContent()), /^3 Position\(en\) ausgewählt · Bestellwert ca\. 438,90 € \(netto\)/);
  assert.equal(await printButton.textContent(), "Bestellungen drucken (3)");

  const popupEvent = context.waitForEvent("page");
  await printButton.click();
  const popup = await popupEvent;
  await popup.waitForFunction(() => document.readyState === "complete");
  const doc = await popup.evaluate(() => {
    const text = (el) => el.textContent.replace(/\s+/g, " ").trim();
    return {
      sub: text(document.querySelector(".sub")),
      groups: [...document.querySelectorAll("h2")].map((h) => {
        const rows = [...h.nextElementSibling.querySelectorAll("tbody tr")].map((tr) => [...tr.children].map(text));
        return [text(h), rows, text(h.nextElementSibling.querySelector("tfoot"))];
      }),
    };
  });
  assert.equal(doc.sub, "Kistenbote · Dienstag, 15. Dezember 2026 · 3 Position(en), 2 Lieferant(en)");
  assert.deepEqual(JSON.parse(money(JSON.stringify(doc.groups))), [
    [
      "Bestellung an: Kunststoff-Nord GmbH",
      [
        ["R-1002", "PVC-U Rohr DN 110", "28 m", "9,80 €", "274,40 €"],
        ["P-2002", "PP Platte 8 mm (2×1 m)", "2,5 Platte", "54,00 €", "135,00 €"],
      ],
      "Gesamt (netto)409,40 €",
    ],
    ["Bestellung an: Vessler", [["K-4003", "Kabelbinder 300 mm (Pack à 100)", "5 Paket", "5,90 €", "29,50 €"]], "Gesamt (netto)29,50 €"],
  ]);
  assert.equal(await page.evaluate(() => window.__kbPrinted), 1, "the purchase orders print themselves once");
});

test("a long suggestion list puts only the rows near the viewport into the document; every row stays reachable", async ({ page, url }) => {
  await page.goto(url("/einkauf"));
  const n = 400;
  await writeTables(page, {
    sections: [{ id: 1, name: "Lager", farbe: "#fbbf24", createdAt: "2026-12-01T08:00:00+01:00" }],
    // All critical, none with consumption: the list keeps ascending id order.
    articles: Array.from({ length: n }, (_, k) =>
      articleRecord({ id: k + 1, artikelnummer: `E-${k + 1}`, name: `Teil ${k + 1}`, menge: 1, mindestbestand: 5 }),
    ),
  });
  await page.reload();
  const quantity = (nr) => page.getByRole("textbox", { name: `Bestellmenge ${nr}`, exact: true });
  await quantity("E-1").waitFor();
  const rendered = await page.locator("main tbody tr:not([aria-hidden])").count();
  assert.ok(rendered < n, `only the rows near the viewport are in the document (${rendered})`);
  const footer = page.getByText(/Position\(en\) ausgewählt/);
  assert.match(await footer.textContent(), new RegExp(`^${n} Position\\(en\\)`));

  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await quantity(`E-${n}`).fill("0");
  await page.getByRole("checkbox", { name: `E-${n - 1} bestellen`, exact: true }).uncheck();
  assert.match(await footer.textContent(), new RegExp(`^${n - 2} Position\\(en\\)`));
  // Back at the top the first rows kept their state.
  await page.evaluate(() => window.scrollTo(0, 0));
  assert.equal(await quantity("E-1").inputValue(), "9");
});

test("a withdrawal and a deletion in a second tab reach the open page; typed quantities stay", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:00:00+01:00");
  await loadDemoData(page, url);
  await page.goto(url("/einkauf"));
  const listed = () => page.locator("main tbody tr").evaluateAll((rows) => rows.map((r) => r.querySelectorAll("td")[1].lastChild.textContent));
  await eventually(async () => assert.deepEqual(await listed(), ["R-1002", "P-2002", "E-3003", "K-4003"]));
  const quantity = (nr) => page.getByLabel(`Bestellmenge ${nr}`, { exact: true });
  await quantity("P-2002").fill("2,5");

  const other = await context.newPage();
  await other.goto(url("/artikel"));
  await articleRow(other, "R-1001").getByRole("button", { name: "Entnahme buchen", exact: true }).click();
  const dlg = dialog(other, "Buchung: PVC-U Rohr DN 50");
  await field(dlg, "Menge (m)").fill("30");
  await dlg.getByRole("button", { name: "Buchen", exact: true }).click();
  await dlg.waitFor({ state: "detached" });
  // 6 m left, below the minimum of 15; 36 m withdrawn in 60 days cover 10 days.
  await eventually(async () => assert.deepEqual(await listed(), ["R-1001", "R-1002", "P-2002", "E-3003", "K-4003"]));
  const r1001 = await rowCells(articleRow(page, "R-1001"));
  assert.deepEqual([r1001.Bestand, r1001["Verbrauch / Tag"], r1001.Reichweite], ["6 mmin. 15", "0,6", "≈ 10 Tage"]);
  assert.equal(await quantity("R-1001").inputValue(), "24");
  assert.equal(await quantity("P-2002").inputValue(), "2,5");

  other.once("dialog", (d) => d.accept());
  await articleRow(other, "K-4003").getByRole("button", { name: "Löschen", exact: true }).click();
  await eventually(async () => assert.deepEqual(await listed(), ["R-1001", "R-1002", "P-2002", "E-3003"]));
  assert.equal(await quantity("P-2002").inputValue(), "2,5");
  await other.close();
});
