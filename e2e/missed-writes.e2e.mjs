// Writes a window never heard of: another tab wrote and was closed before its
// report went out, or the page was frozen meanwhile. The write lands straight
// in the database (no report at all, as when the report is lost); the open
// pages catch up when the window shows again or resumes, and a page opened
// after that shows what the database holds. Headless Chromium keeps every tab
// visible and refuses to freeze a visible one, so the window's state change is
// played in the page: its visibility set and the event fired.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { articleRecord, eventually, readTables, squash, statCard, writeTables } from "./lib/app.mjs";

const SECTION = { id: 1, name: "Lager", farbe: "#fbbf24", createdAt: "2026-12-01T08:00:00+01:00" };

const articles = (from, count, extra = {}) =>
  Array.from({ length: count }, (_, k) =>
    articleRecord({ id: from + k, artikelnummer: `A-${String(from + k).padStart(4, "0")}`, name: `Artikel ${from + k}`, sectionId: 1, menge: 5, ...extra }),
  );

const countLine = async (page) => squash(await page.getByText(/ Artikeln · Tipp:/).textContent()).split(" Artikeln")[0];

// What the window does when the user comes back to it.
async function windowShowsAgain(page) {
  await page.evaluate(() => {
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => "visible" });
    document.dispatchEvent(new Event("visibilitychange"));
  });
}

// The dashboard and then the articles page, opened in one document so that
// every list of the window has been read before the write it will miss.
async function startWith(page, url, count) {
  await page.goto(url("/dashboard"));
  await writeTables(page, { sections: [SECTION], articles: articles(1, count) });
  await page.goto(url("/dashboard"));
  await eventually(async () => assert.match(squash(await page.locator("main").textContent()), /Noch keine Buchungen\./));
  await page.getByRole("link", { name: "Artikel", exact: true }).click();
  await eventually(async () => assert.equal(await countLine(page), `${count} von ${count}`));
}

test("a tab closed right after its write: the other tab catches up when it shows again", async ({ page, context, url }) => {
  await startWith(page, url, 16);

  const other = await context.newPage();
  await other.goto(url("/impressum"));
  await writeTables(other, { articles: articles(17, 151) });
  await other.close();

  // Nothing announced the write: the list still shows what it held.
  await page.waitForTimeout(500);
  assert.equal(await countLine(page), "16 von 16");

  await windowShowsAgain(page);
  await eventually(async () => assert.equal(await countLine(page), "167 von 167"));

  // The other pages share the list: the dashboard opened now agrees with the database.
  await page.getByRole("link", { name: "Dashboard", exact: true }).click();
  await eventually(async () => assert.match(squash(await statCard(page, "Artikel", "Sektionen").textContent()), /^Artikel167in 1 Sektionen$/));
  const { articles: stored } = await readTables(page, ["articles"]);
  assert.equal(stored.length, 167);
});

test("a window that stays visible beside the other catches up when it gains the focus", async ({ page, context, url }) => {
  await startWith(page, url, 16);

  const other = await context.newPage();
  await other.goto(url("/impressum"));
  await writeTables(other, { articles: articles(17, 4) });
  await other.close();
  await page.waitForTimeout(500);
  assert.equal(await countLine(page), "16 von 16");

  // Visible all along: only the focus comes back.
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  await eventually(async () => assert.equal(await countLine(page), "20 von 20"));
});

test("a page opened after the window resumed shows what the database holds", async ({ page, url }) => {
  await startWith(page, url, 3);
  // A page that shows no list, so the lists have nobody listening.
  await page.getByRole("link", { name: "KI-Assistent", exact: true }).click();
  await page.waitForURL(/\/ki$/);

  await writeTables(page, {
    articles: [articleRecord({ id: 2, artikelnummer: "A-0002", name: "Umbenannt nebenan", sectionId: 1, menge: 9 }), ...articles(4, 1)],
    movements: [
      { id: 1, articleId: 2, label: "A-0002 · Umbenannt nebenan", einheit: "Stück", delta: 4, neuerBestand: 9, typ: "zugang", notiz: "", von: "", createdAt: new Date().toISOString() },
    ],
  });
  await page.evaluate(() => document.dispatchEvent(new Event("resume")));

  await page.getByRole("link", { name: "Artikel", exact: true }).click();
  await eventually(async () => assert.equal(await countLine(page), "4 von 4"));
  assert.ok(await page.getByText("Umbenannt nebenan", { exact: true }).isVisible());

  await page.getByRole("link", { name: "Dashboard", exact: true }).click();
  await eventually(async () => {
    const body = squash(await page.locator("main").textContent());
    assert.match(body, /Bewegungen heute1Zu- & Abgänge/);
    assert.match(body, /Letzte BewegungenAlleA-0002 · Umbenannt nebenan/);
  });
});
