// The article table at different window widths: the name column gives way (one
// line, ellipsis) down to 12 rem, so the table never grows past the card for a
// long name; from 1024 px the storage location gives way before the name does,
// while the section stays and a long section name wraps; below, a card narrower
// than the table's 720 px minimum scrolls sideways.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { articleRecord, articleRow, loadDemoData, readTables, writeTables } from "./lib/app.mjs";

const LONG_NAME = "Edelstahl-Vierkantrohr 40×40×2 mm geschliffen Korn 240 (6 m), Werkstoff 1.4301, ".repeat(3);

const LAYOUT = () => {
  const card = document.querySelector("table").closest(".card");
  const box = card.getBoundingClientRect();
  const inner = [box.left + card.clientLeft, box.left + card.clientLeft + card.clientWidth];
  const row = document.querySelector("tbody tr[data-row]");
  const del = row.querySelector('button[aria-label="Löschen"]').getBoundingClientRect();
  const name = row.children[1].querySelector(".truncate");
  return {
    cardWidth: card.clientWidth,
    tableWidth: document.querySelector("table").getBoundingClientRect().width,
    scrolls: card.scrollWidth > card.clientWidth,
    deleteInside: inner[0] <= del.left && del.right <= inner[1] + 0.5,
    nameOneLine: name.getBoundingClientRect().height < 24,
    nameCut: name.scrollWidth > name.clientWidth,
    columns: [...document.querySelectorAll("thead th")].filter((th) => th.getBoundingClientRect().width > 0).length,
    headers: [...document.querySelectorAll("thead th")].filter((th) => th.getBoundingClientRect().width > 0).map((th) => th.textContent.trim()),
    nameWidth: row.children[1].getBoundingClientRect().width,
    rem: parseFloat(getComputedStyle(document.documentElement).fontSize),
    // The row window counts with one row height for all rows.
    rowHeights: [...new Set([...document.querySelectorAll("tbody tr[data-row]")].map((tr) => Math.round(tr.getBoundingClientRect().height)))],
    // Each row's section as drawn, with whether every line of it lies inside
    // its cell and the card's visible part.
    sections: [...document.querySelectorAll("tbody tr[data-row]")].map((tr) => {
      const cell = tr.children[2];
      const c = cell.getBoundingClientRect();
      const s = getComputedStyle(cell);
      const left = Math.max(c.left + parseFloat(s.paddingLeft), inner[0]) - 0.5;
      const right = Math.min(c.right - parseFloat(s.paddingRight), inner[1]) + 0.5;
      const range = document.createRange();
      range.selectNodeContents(cell);
      const lines = [...range.getClientRects()].filter((r) => r.width > 0);
      const clipped = [...cell.querySelectorAll("*")].some((e) => e.clientWidth > 0 && e.scrollWidth > e.clientWidth + 0.5);
      return {
        nummer: tr.children[0].textContent.trim(),
        text: cell.textContent.replace(/\s+/g, " ").trim(),
        whole: c.width > 0 && lines.length > 0 && !clipped && lines.every((r) => left <= r.left && r.right <= right),
      };
    }),
  };
};

test("article table: the name gives way, so the actions stay inside the card; a card under 720 px scrolls", async ({ page, url }) => {
  await loadDemoData(page, url);
  await writeTables(page, {
    articles: [articleRecord({ id: 100, artikelnummer: "A-0001", name: LONG_NAME, notiz: "Zuschnitt auf Anfrage, ".repeat(8), sectionId: 4, lagerort: "Werkstatt · Schrank D1" })],
  });
  await page.goto(url("/artikel"));
  await articleRow(page, "A-0001").waitFor();
  const { articles, sections } = await readTables(page, ["articles", "sections"]);
  const sectionName = new Map(sections.map((s) => [s.id, s.name]));
  const stored = Object.fromEntries(articles.map((a) => [a.artikelnummer, sectionName.get(a.sectionId) ?? "–"]));

  // Window widths: the desktop default, then the widths where the storage
  // location (below 1280 px) gives way to the name and the section wraps (1024
  // to 1151 px); below 1024 px the card scrolls, below 768 px the sidebar goes,
  // then a phone.
  const ALL = ["Artikelnr.", "Artikel", "Sektion", "Lagerort", "Bestand", "Aktionen"];
  const WITHOUT_STORAGE = ALL.filter((h) => h !== "Lagerort");
  const cases = [
    { width: 1280, columns: 6, scrolls: false, headers: ALL },
    { width: 1200, columns: 5, scrolls: false, headers: WITHOUT_STORAGE },
    { width: 1152, columns: 5, scrolls: false, headers: WITHOUT_STORAGE },
    { width: 1151, columns: 5, scrolls: false, headers: WITHOUT_STORAGE },
    { width: 1100, columns: 5, scrolls: false, headers: WITHOUT_STORAGE },
    { width: 1024, columns: 5, scrolls: false, headers: WITHOUT_STORAGE },
    { width: 1023, columns: 5, scrolls: true },
    { width: 900, columns: 5, scrolls: true },
    { width: 768, columns: 5, scrolls: true },
    { width: 767, columns: 5, scrolls: false },
    { width: 390, columns: 5, scrolls: true },
  ];
  for (const c of cases) {
    await page.setViewportSize({ width: c.width, height: 820 });
    await page.waitForFunction((w) => window.innerWidth === w, c.width);
    const got = await page.evaluate(LAYOUT);
    const what = `${c.width} px window, card ${got.cardWidth} px`;
    assert.equal(got.columns, c.columns, `${what}: visible columns`);
    assert.equal(got.nameOneLine && got.nameCut, true, `${what}: the long name stands on one line, cut`);
    if (c.width < 1024) assert.equal(got.cardWidth < 720, c.scrolls, `${what}: card width against the table's minimum`);
    else assert.ok(got.nameWidth >= 12 * got.rem - 0.5, `${what}: the name column is ${got.nameWidth} px, under 12 rem`);
    if (c.headers) assert.deepEqual(got.headers, c.headers, `${what}: the columns shown`);
    if (c.width >= 1024) {
      const shown = got.sections.map(({ nummer, text, whole }) => ({ nummer, text, whole }));
      assert.deepEqual(shown, got.sections.map(({ nummer }) => ({ nummer, text: stored[nummer], whole: true })), `${what}: each row's section`);
    }
    assert.equal(got.rowHeights.length, 1, `${what}: rows of different heights ${got.rowHeights}`);
    assert.equal(got.scrolls, c.scrolls, `${what}: sideways scrolling`);
    if (c.scrolls) assert.ok(Math.abs(got.tableWidth - 720) < 1, `${what}: the table keeps its 720 px minimum, not ${got.tableWidth}`);
    else assert.equal(got.deleteInside, true, `${what}: the first row's delete button lies inside the card`);
  }
});
