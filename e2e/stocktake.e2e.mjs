// Stocktake: started after the demo data, partly counted, the page reloaded
// with every entry still there, finished; stocks, journal and history follow.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { articleRecord, articleRow, dialog, eventually, field, fixClock, loadDemoData, readTables, squash, writeTables, NBSP } from "./lib/app.mjs";

const KEY = "kistenwart.inventur";
const count = (page, nummer) => page.getByLabel(`Gezählt: ${nummer}`, { exact: true });
const countRow = (page, nummer) => page.getByRole("row").filter({ has: count(page, nummer) });
const progress = (page) => page.locator("main").getByText(/ gezählt \(/);

test("a stocktake survives a reload with its counts and books its differences at the finish", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:30:00+01:00");
  await loadDemoData(page, url);
  await page.goto(url("/inventur"));
  await page.getByRole("button", { name: "Inventur starten" }).click();
  await page.getByRole("heading", { name: "Inventur läuft" }).waitFor();
  assert.equal(squash(await page.getByText(/^Gestartet am/).textContent()), "Gestartet am 15.12.2026, 09:30");

  // Demo stocks after its bookings: R-1001 36 m, R-1002 12 m, P-2002 4 Platte, K-4003 3 Paket.
  await count(page, "R-1001").fill("34,5");
  await countRow(page, "R-1002").getByRole("button", { name: "Soll übernehmen" }).click();
  await count(page, "P-2002").fill("6");
  await count(page, "K-4003").fill("abc");

  const expectRows = async () => {
    const rows = [
      ["R-1001", "34,5", "-1,5 m"],
      ["R-1002", "12", "✓ stimmt"],
      ["P-2002", "6", "+2 Platte"],
      ["K-4003", "abc", "ungültig"],
      ["E-3001", "", "Soll übernehmen"],
    ];
    for (const [nummer, value, status] of rows) {
      assert.equal(await count(page, nummer).inputValue(), value, `${nummer} field`);
      const cells = await countRow(page, nummer).locator("td").allTextContents();
      assert.equal(cells[3], status, `${nummer} status`);
    }
    // 4 of 14 is 28.6 %.
    assert.equal(squash(await progress(page).textContent()), "4 / 14 gezählt (29 %)");
  };
  await expectRows();
  const stored = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), KEY));
  assert.equal(stored.startedAt, "2026-12-15T08:30:00.000Z");
  assert.deepEqual(Object.values(stored.counts), ["34,5", "12", "6", "abc"]);

  await page.reload();
  await page.getByRole("heading", { name: "Inventur läuft" }).waitFor();
  await expectRows();

  const dialogs = [];
  page.on("dialog", (d) => {
    dialogs.push([d.type(), d.message()]);
    d.accept();
  });
  await page.getByRole("button", { name: "Abschließen" }).click();
  await page.getByRole("heading", { name: "Inventur", exact: true }).waitFor();
  assert.deepEqual(dialogs, [
    ["confirm", `3 Artikel gezählt, 2 Differenz(en), Wertdifferenz 100,65${NBSP}€.\n\nInventur abschließen und Bestände korrigieren?`],
  ]);

  const { articles, movements, inventuren } = await readTables(page, ["articles", "movements", "inventuren"]);
  const stock = Object.fromEntries(articles.map((a) => [a.artikelnummer, a.menge]));
  assert.deepEqual([stock["R-1001"], stock["R-1002"], stock["P-2002"], stock["K-4003"]], [34.5, 12, 6, 3]);
  assert.deepEqual(
    movements.filter((m) => m.typ === "inventur").map((m) => [m.label, m.delta, m.neuerBestand, m.notiz]),
    [
      ["R-1001 · PVC-U Rohr DN 50", -1.5, 34.5, "Inventur"],
      ["P-2002 · PP Platte 8 mm (2×1 m)", 2, 6, "Inventur"],
    ],
  );
  assert.equal(inventuren.length, 1);
  assert.deepEqual(
    { ...inventuren[0], id: undefined },
    {
      id: undefined,
      startedAt: "2026-12-15T08:30:00.000Z",
      finishedAt: "2026-12-15T08:30:00.000Z",
      positionen: [
        { artikelnummer: "R-1001", name: "PVC-U Rohr DN 50", einheit: "m", soll: 36, ist: 34.5, diff: -1.5, wertdiff: -7.35 },
        { artikelnummer: "R-1002", name: "PVC-U Rohr DN 110", einheit: "m", soll: 12, ist: 12, diff: 0, wertdiff: 0 },
        { artikelnummer: "P-2002", name: "PP Platte 8 mm (2×1 m)", einheit: "Platte", soll: 4, ist: 6, diff: 2, wertdiff: 108 },
      ],
      differenzen: 2,
      wertdifferenz: 100.65,
    },
  );
  assert.equal(await page.evaluate((k) => localStorage.getItem(k), KEY), null);

  const entry = page.locator("details");
  assert.deepEqual(await entry.locator("summary span span").allTextContents(), [
    "15.12.2026, 09:30",
    "3 Positionen",
    "2 Differenz(en)",
    `Wertdifferenz 100,65${NBSP}€`,
  ]);
  await entry.locator("summary").click();
  await eventually(async () => {
    const rows = await entry.getByRole("row").evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent)));
    assert.deepEqual(rows, [
      ["Artikel", "Soll", "Ist", "Differenz"],
      ["R-1001 · PVC-U Rohr DN 50", "36 m", "34,5 m", "-1,5 m"],
      ["P-2002 · PP Platte 8 mm (2×1 m)", "4 Platte", "6 Platte", "+2 Platte"],
    ]);
  });

  // Back on the page after a reload, the start view with the history.
  await page.reload();
  await page.getByRole("button", { name: "Inventur starten" }).waitFor();
  assert.equal(await page.locator("details").count(), 1);
});

test("a long table keeps the field being typed into while scrolling, and every row stays reachable", async ({ page, url }) => {
  await page.goto(url("/inventur"));
  const n = 400;
  await writeTables(page, {
    sections: [{ id: 1, name: "Lager", farbe: "#fbbf24", createdAt: "2026-12-01T08:00:00+01:00" }],
    articles: Array.from({ length: n }, (_, k) =>
      articleRecord({ id: k + 1, artikelnummer: `L-${k + 1}`, name: `Teil ${k + 1}`, menge: 10 }),
    ),
  });
  await page.evaluate((k) => localStorage.setItem(k, JSON.stringify({ startedAt: "2026-12-14T07:00:00.000Z", counts: {} })), KEY);
  await page.reload();
  await count(page, "L-1").waitFor();
  const rendered = await page.locator('main input[aria-label^="Gezählt: "]').count();
  assert.ok(rendered < n, `only the rows near the viewport are in the document (${rendered})`);

  await count(page, "L-1").focus();
  await page.keyboard.type("1");
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await page.waitForTimeout(300);
  await page.keyboard.type("2");
  // The focused field stayed in the document (typing scrolls it back into view).
  assert.equal(await count(page, "L-1").inputValue(), "12");
  // The last rows come into the document by scrolling.
  await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
  await count(page, `L-${n}`).fill("10");
  assert.equal(squash(await progress(page).textContent()), `2 / ${n} gezählt (1 %)`);
  const stored = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), KEY));
  assert.deepEqual(stored.counts, { 1: "12", [n]: "10" });
  assert.equal(await countRow(page, `L-${n}`).locator("td").nth(3).textContent(), "✓ stimmt");
});

test("a finish whose record the database refuses books nothing; a count beyond what the store holds is left out", async ({ page, context, url }) => {
  // The record is the last write of a finish: refusing it shows whether the bookings before it stay.
  await context.addInitScript(() => {
    const add = IDBObjectStore.prototype.add;
    IDBObjectStore.prototype.add = function (...args) {
      if (this.name === "inventuren" && localStorage.getItem("e2e.refuse-record") === "1") {
        throw new DOMException("The quota has been exceeded.", "QuotaExceededError");
      }
      return add.apply(this, args);
    };
  });
  await loadDemoData(page, url);
  await page.goto(url("/inventur"));
  await page.getByRole("button", { name: "Inventur starten" }).click();
  // Demo stocks: R-1001 36 m, P-2002 4 Platte.
  await count(page, "R-1001").fill("34,5");
  await count(page, "P-2002").fill("6");
  await count(page, "E-3001").fill("1e13");
  assert.equal((await countRow(page, "E-3001").locator("td").allTextContents())[3], "ungültig");
  assert.equal(squash(await progress(page).textContent()), "3 / 14 gezählt (21 %)");

  const dialogs = [];
  page.on("dialog", (d) => {
    dialogs.push(d.message());
    d.accept();
  });
  const finishButton = page.getByRole("button", { name: "Abschließen" });
  const inventurBookings = async () => (await readTables(page, ["movements"])).movements.filter((m) => m.typ === "inventur");
  await page.evaluate(() => localStorage.setItem("e2e.refuse-record", "1"));
  await finishButton.click();
  await eventually(async () => assert.equal(dialogs.length, 1));
  assert.equal(dialogs[0], `2 Artikel gezählt, 2 Differenz(en), Wertdifferenz 100,65${NBSP}€.\n\nInventur abschließen und Bestände korrigieren?`);
  await eventually(async () => assert.ok(await finishButton.isEnabled(), "the finish has ended"));
  await page.getByRole("heading", { name: "Inventur läuft" }).waitFor();
  const before = await readTables(page, ["articles", "inventuren"]);
  const stockOf = (tables, nummer) => tables.articles.find((a) => a.artikelnummer === nummer).menge;
  assert.deepEqual([stockOf(before, "R-1001"), stockOf(before, "P-2002")], [36, 4]);
  assert.deepEqual(await inventurBookings(), []);
  assert.equal(before.inventuren.length, 0);
  assert.deepEqual(Object.values(JSON.parse(await page.evaluate((k) => localStorage.getItem(k), KEY)).counts), ["34,5", "6", "1e13"]);

  await page.evaluate(() => localStorage.removeItem("e2e.refuse-record"));
  await finishButton.click();
  await page.getByRole("heading", { name: "Inventur", exact: true }).waitFor();
  const after = await readTables(page, ["articles", "inventuren"]);
  assert.deepEqual([stockOf(after, "R-1001"), stockOf(after, "P-2002"), stockOf(after, "E-3001")], [34.5, 6, stockOf(before, "E-3001")]);
  assert.deepEqual((await inventurBookings()).map((m) => [m.label.split(" ")[0], m.delta, m.notiz]), [["R-1001", -1.5, "Inventur"], ["P-2002", 2, "Inventur"]]);
  assert.deepEqual(after.inventuren.map((r) => [r.positionen.map((p) => p.artikelnummer), r.differenzen]), [[["R-1001", "P-2002"], 2]]);
});

test("a withdrawal in a second tab while the finish question is open: the stock ends at the count, soll is the stock found", async ({ page, context, url }) => {
  await loadDemoData(page, url);
  await page.goto(url("/inventur"));
  await page.getByRole("button", { name: "Inventur starten" }).click();
  // Demo stock: R-1001 36 m at 4,90 €.
  await count(page, "R-1001").fill("34");

  const other = await context.newPage();
  await other.goto(url("/artikel"));
  const booking = dialog(other, "Buchung: PVC-U Rohr DN 50");
  const questions = [];
  page.on("dialog", async (d) => {
    questions.push(d.message());
    // While the question is open, the other tab withdraws 3 m; the question
    // holds no transaction open, so the withdrawal is stored before it is answered.
    await articleRow(other, "R-1001").getByRole("button", { name: "Entnahme buchen", exact: true }).click();
    await field(booking, "Menge (m)").fill("3");
    await booking.getByRole("button", { name: "Buchen", exact: true }).click();
    await booking.waitFor({ state: "detached" });
    await d.accept();
  });
  await page.getByRole("button", { name: "Abschließen" }).click();
  await page.getByRole("heading", { name: "Inventur", exact: true }).waitFor({ timeout: 20000 });
  assert.deepEqual(questions, [`1 Artikel gezählt, 1 Differenz(en), Wertdifferenz -9,80${NBSP}€.\n\nInventur abschließen und Bestände korrigieren?`]);

  const { articles, movements, inventuren } = await readTables(page, ["articles", "movements", "inventuren"]);
  assert.equal(articles.find((a) => a.artikelnummer === "R-1001").menge, 34);
  assert.deepEqual(
    movements.filter((m) => m.label.startsWith("R-1001")).slice(-2).map((m) => [m.typ, m.delta, m.neuerBestand]),
    [["entnahme", -3, 33], ["inventur", 1, 34]],
  );
  assert.deepEqual(inventuren.map((r) => [r.positionen.map((p) => [p.soll, p.ist, p.diff, p.wertdiff]), r.differenzen, r.wertdifferenz]), [
    [[[33, 34, 1, 4.9]], 1, 4.9],
  ]);
  await other.close();
});
