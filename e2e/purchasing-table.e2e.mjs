// The purchasing table at different window widths: from 1024 px every column
// and every order quantity stands inside the card, each header whole, while a
// long name is cut on one line and a long supplier wraps; below 1024 px the
// card scrolls sideways over the table's 780 px.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { articleRecord, writeTables } from "./lib/app.mjs";

const LONG_NAME = "Kunststoffrohrverbindungsmuffenhalterung Edelstahl geschliffen Korn 240 für Außenbereich";
const LONG_SUPPLIER = "Kunststoff-Nord Handelsgesellschaft mbH & Co. KG, Niederlassung Hamburg-Harburg";

const LAYOUT = () => {
  const card = document.querySelector("table").closest(".card");
  const box = card.getBoundingClientRect();
  const left = box.left + card.clientLeft;
  const right = left + card.clientWidth;
  const inside = (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && left - 0.5 <= r.left && r.right <= right + 0.5;
  };
  const rows = [...document.querySelectorAll("tbody tr[data-row]")];
  return {
    // Column widths, for the message when the table does not fit.
    columns: [...document.querySelectorAll("thead th")].map((th) => `${th.textContent} ${Math.round(th.getBoundingClientRect().width)}`),
    cardWidth: card.clientWidth,
    tableWidth: document.querySelector("table").getBoundingClientRect().width,
    scrolls: card.scrollWidth > card.clientWidth,
    pageScrolls: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    headersOutside: [...document.querySelectorAll("thead th")].filter((th) => !inside(th)).map((th) => th.textContent),
    headersCut: [...document.querySelectorAll("thead th")].filter((th) => th.scrollWidth > th.clientWidth).map((th) => th.textContent),
    inputsOutside: rows.map((tr) => tr.querySelector("input.input")).filter((i) => !inside(i)).map((i) => i.ariaLabel),
    names: rows.map((tr) => {
      const name = tr.children[1].firstElementChild;
      return { oneLine: name.getBoundingClientRect().height < 24, width: tr.children[1].getBoundingClientRect().width };
    }),
    longNameCut: rows.some((tr) => {
      const name = tr.children[1].firstElementChild;
      return name.textContent.startsWith("Kunststoffrohr") && name.scrollWidth > name.clientWidth;
    }),
    rem: parseFloat(getComputedStyle(document.documentElement).fontSize),
  };
};

test("purchasing table: from 1024 px every column and quantity inside the card; below, the card scrolls", async ({ page, url }) => {
  await page.goto(url("/einkauf"));
  await writeTables(page, {
    sections: [{ id: 1, name: "Lager", farbe: "#fbbf24", createdAt: "2026-12-01T08:00:00+01:00" }],
    // All below their minimum: each is suggested.
    articles: [
      articleRecord({ id: 1, artikelnummer: "LANG-0001", name: LONG_NAME, lieferant: LONG_SUPPLIER, menge: 1, mindestbestand: 25, einheit: "Stange", ekPreis: 1234.56 }),
      articleRecord({ id: 2, artikelnummer: "K-4001", name: "Schrauben M8×40 VA (Pack à 100)", lieferant: "Vessler", menge: 12345, mindestbestand: 20000, einheit: "Paket", ekPreis: 12.9 }),
      articleRecord({ id: 3, artikelnummer: "R-1002", name: "PVC-U Rohr DN 110", lieferant: "Kunststoff-Nord GmbH", menge: 3, mindestbestand: 20, einheit: "m" }),
    ],
  });
  await page.reload();
  await page.getByRole("textbox", { name: "Bestellmenge LANG-0001", exact: true }).waitFor();

  // The desktop default, the widths below 1280 px where the cells tighten and
  // the narrowest laid out beside the sidebar; below it the card scrolls.
  const cases = [
    { width: 1400, scrolls: false, nameRem: 12 },
    { width: 1280, scrolls: false, nameRem: 12 },
    { width: 1279, scrolls: false, nameRem: 6.5 },
    { width: 1100, scrolls: false, nameRem: 6.5 },
    { width: 1024, scrolls: false, nameRem: 6.5 },
    { width: 1023, scrolls: true },
    { width: 900, scrolls: true },
  ];
  for (const c of cases) {
    await page.setViewportSize({ width: c.width, height: 768 });
    await page.waitForFunction((w) => window.innerWidth === w, c.width);
    const got = await page.evaluate(LAYOUT);
    const what = `${c.width} px window, card ${got.cardWidth} px`;
    assert.equal(got.pageScrolls, false, `${what}: the page scrolls sideways`);
    assert.equal(got.scrolls, c.scrolls, `${what}: the card scrolls sideways (table ${got.tableWidth} px: ${got.columns.join(", ")})`);
    assert.deepEqual(got.headersCut, [], `${what}: header cells cutting their text`);
    assert.ok(got.names.every((n) => n.oneLine), `${what}: a name on more than one line`);
    assert.equal(got.longNameCut, true, `${what}: the long name is not cut`);
    if (c.scrolls) {
      assert.ok(Math.abs(got.tableWidth - 780) < 1, `${what}: the table keeps its 780 px minimum, not ${got.tableWidth}`);
    } else {
      assert.deepEqual(got.headersOutside, [], `${what}: header cells outside the card`);
      assert.deepEqual(got.inputsOutside, [], `${what}: order quantities outside the card`);
      const narrowest = Math.min(...got.names.map((n) => n.width));
      assert.ok(narrowest >= c.nameRem * got.rem - 0.5, `${what}: the name column is ${narrowest} px, under ${c.nameRem} rem`);
    }
  }
});
