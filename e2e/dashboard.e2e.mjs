// Dashboard: the welcome card loads the demo data and the key figures follow.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { assertInOrder, eventually, fixClock, loadDemoData, statCard, readTables, squash, NBSP } from "./lib/app.mjs";

test("demo data from the welcome card gives the four key figures, critical list and latest movements", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:30:00+01:00");
  await page.goto(url("/dashboard"));
  await page.getByRole("heading", { name: "Willkommen bei Kistenbote!" }).waitFor();
  await loadDemoData(page, url);

  const figures = [
    ["Artikel", "14", "in 4 Sektionen"],
    ["Lagerwert", `4.111,00${NBSP}€`, "Menge × EK-Preis"],
    ["Unter Mindestbestand", "4", "Nachschub prüfen"],
    // 14 "neu" movements and 4 bookings, all stamped today
    ["Bewegungen heute", "18", "Zu- & Abgänge"],
  ];
  await eventually(async () => {
    for (const [label, wert, sub] of figures) {
      const text = await statCard(page, label, sub).textContent();
      assert.equal(squash(text), `${label}${wert}${sub}`, `card "${label}"`);
    }
  });
  assert.equal(await page.getByRole("heading", { name: "Willkommen bei Kistenbote!" }).count(), 0);

  // Critical list in key order; the stock line uses the article's unit.
  const body = squash(await page.locator("main").textContent());
  const critical = [
    ["PVC-U Rohr DN 110", "R-1002 · Halle 1 · Regal A3", "12 / min. 20 m"],
    ["PP Platte 8 mm (2×1 m)", "P-2002 · Halle 2 · Fach B2", "4 / min. 6 Platte"],
    ["Rundstahl Ø 20 mm (3 m)", "E-3003 · Außenlager · Gestell C3", "7 / min. 10 Stange"],
    ["Kabelbinder 300 mm (Pack à 100)", "K-4003 · Werkstatt · Schrank D2", "3 / min. 4 Paket"],
  ];
  assertInOrder(body, "Kritischer Bestand", critical.flat(), "critical list:");

  // All movements share one time stamp, so newest-first falls back to the higher id first.
  const latest = [
    ["K-4001 · Schrauben M8×40 VA (Pack à 100)", "15.12.2026, 09:30", "-1 Paket"],
    ["R-1003 · PE-HD Rohr d63", "+20 m"],
    ["P-2001 · PE-HD Platte 10 mm (2×1 m)", "-2 Platte"],
    ["R-1001 · PVC-U Rohr DN 50", "-6 m"],
    ["K-4003 · Kabelbinder 300 mm (Pack à 100)", "+3 Paket"],
  ];
  assertInOrder(body, "Letzte Bewegungen", latest.flat(), "latest movements:");
  // Eight rows only: the "neu" movement of E-3002 is the ninth newest.
  assert.ok(!body.includes("E-3002 · Winkelstahl 50×50×5 mm (6 m)", body.indexOf("Letzte Bewegungen")), "only the 8 newest movements");

  // Section chips with their article counts.
  for (const chip of ["Rohre(4)", "Platten(4)", "Eisen & Stahl(3)", "Schrauben & Kleinteile(3)"]) {
    assert.ok(body.replace(/ \(/g, "(").includes(chip), `section chip ${chip}`);
  }

  const { sections } = await readTables(page, ["sections"]);
  assert.deepEqual(
    sections.map((s) => [s.name, s.farbe]),
    [
      ["Rohre", "#fbbf24"],
      ["Platten", "#38bdf8"],
      ["Eisen & Stahl", "#a78bfa"],
      ["Schrauben & Kleinteile", "#34d399"],
    ],
  );
});
