// The adapter serves the export: documents, route payloads and the not-found document.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";

test("dashboard document loads with its title; unknown path gives the not-found document", async ({ page, url }) => {
  const res = await page.goto(url("/dashboard.html"));
  assert.equal(res.status(), 200);
  assert.match(res.headers()["content-type"], /^text\/html/);
  assert.equal(await page.title(), "Kistenbote – Lager & Inventur");
  assert.equal(await page.evaluate(() => document.documentElement.lang), "de");

  const payload = await page.request.get(url("/dashboard.txt?_rsc=abcdefghijklmnop"));
  assert.equal(payload.status(), 200);
  assert.match(payload.headers()["content-type"], /^text\/plain/);

  const missing = await page.goto(url("/nix"));
  assert.equal(missing.status(), 404);
  assert.match(missing.headers()["content-type"], /^text\/html/);
  assert.match(await page.locator("body").innerText(), /404/);
});
