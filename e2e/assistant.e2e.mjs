// AI assistant page: a scripted model answers in place of the vendor's host
// (request routing in the browser, nothing leaves the machine); the page's
// same-origin route is the adapter's own 404, as in the desktop window.
import assert from "node:assert/strict";
import { test } from "./lib/harness.mjs";
import { articleRow, assertInOrder, dialog, eventually, fixClock, loadDemoData, readTables, squash } from "./lib/app.mjs";

const VENDOR = "https://api.anthropic.com/v1/messages";
const KEY = "sk-e2e-not-a-real-key";
const PROMPT = "Buche 5 m Entnahme auf R-1001 für Auftrag 26-130";
const NO_KEY_TEXT = "Kein API-Schlüssel gefunden. Bitte in den Einstellungen einen Anthropic-API-Schlüssel hinterlegen.";

const CORS = {
  "access-control-allow-origin": "*",
  "access-control-allow-headers": "*",
  "access-control-allow-methods": "POST, OPTIONS",
};

// Answers the vendor's host from `replies` (each one is held until its gate
// opens, when it has one) and refuses every other request that would leave
// the machine. Returns what was sent.
async function scriptVendor(context, replies) {
  const sent = [];
  const strays = [];
  await context.route(
    (u) => u.hostname !== "127.0.0.1",
    async (route) => {
      const req = route.request();
      if (req.url() !== VENDOR) {
        strays.push(req.url());
        return route.abort();
      }
      if (req.method() === "OPTIONS") return route.fulfill({ status: 204, headers: CORS });
      const headers = await req.allHeaders();
      sent.push({ method: req.method(), headers, text: req.postData() ?? "" });
      const reply = replies.shift();
      if (!reply) return route.fulfill({ status: 500, headers: CORS, body: "no scripted reply left" });
      if (reply.gate) await reply.gate;
      if (reply.network) return route.abort("connectionreset");
      // A body given as a function answers from what the request holds, as a model would.
      const body = typeof reply.body === "function" ? reply.body(JSON.parse(req.postData() ?? "{}")) : reply.body;
      await route.fulfill({ status: reply.status ?? 200, headers: { ...CORS, "content-type": "application/json", ...(reply.headers ?? {}) }, body: JSON.stringify(body) });
    },
  );
  return { sent, strays };
}

function gate() {
  let open;
  const promise = new Promise((r) => (open = r));
  return { promise, open };
}

const message = (stop_reason, ...content) => ({ id: "msg_e2e", type: "message", role: "assistant", model: "claude-opus-4-8", content, stop_reason, usage: { input_tokens: 1, output_tokens: 1 } });

async function openAssistant(page, url, key) {
  if (key) await page.evaluate((k) => localStorage.setItem("kistenwart.apikey", k), key);
  await page.goto(url("/ki"));
  await page.getByRole("heading", { name: "KI-Assistent" }).waitFor();
}

// Status codes the page's own route "/api/ai" answered.
function watchRoute(page) {
  const statuses = [];
  page.on("response", (r) => {
    if (new URL(r.url()).pathname === "/api/ai") statuses.push(r.status());
  });
  return statuses;
}

test("an example prompt books through the model: pill, status line, answer, stock 31 and the movement with its note", async ({ page, context, url }) => {
  await fixClock(context, "2026-12-15T09:30:00+01:00");
  await loadDemoData(page, url);
  const first = gate();
  const second = gate();
  const toolUse = { type: "tool_use", id: "toolu_1", name: "bestand_buchen", input: { artikel: "R-1001", delta: -5, notiz: "Auftrag 26-130" } };
  const final = "Gebucht: 5 m Entnahme auf R-1001 · PVC-U Rohr DN 50, neuer Bestand 31 m.";
  const vendor = await scriptVendor(context, [
    { gate: first.promise, body: message("tool_use", { type: "text", text: "Ich buche das." }, toolUse) },
    { gate: second.promise, body: message("end_turn", { type: "text", text: final }) },
  ]);
  // Booked later than the demo data, so it stands on top of the article's movements.
  await fixClock(context, "2026-12-15T09:45:00+01:00");
  await openAssistant(page, url, KEY);
  const routeStatuses = watchRoute(page);
  await page.getByRole("button", { name: PROMPT }).click();

  const main = page.locator("main");
  await main.getByText("Denke nach …", { exact: true }).waitFor();
  assert.equal(await page.getByPlaceholder(/^z\. B\. "Lege 20 Platten/).inputValue(), "");
  assert.equal(await main.getByText("Probier zum Beispiel:").count(), 0);
  assert.ok(await page.getByRole("button", { name: "Senden" }).isDisabled());
  first.open();
  await main.getByText("Führe aus: bestand_buchen …", { exact: true }).waitFor();
  // The booking is done while the model still works on its answer.
  await eventually(async () => {
    const { articles } = await readTables(page, ["articles"]);
    assert.equal(articles.find((a) => a.artikelnummer === "R-1001").menge, 31);
  });
  second.open();
  await main.getByText(final, { exact: true }).waitFor();
  assert.equal(await main.getByText(/Führe aus|Denke nach/).count(), 0);
  assertInOrder(squash(await main.textContent()), PROMPT, ["Ich buche das.", "bestand_buchen", final], "conversation:");
  assert.ok(!(await main.textContent()).includes("neuerBestand"), "tool results are not shown");

  // What reached the vendor: key, version and browser headers, parameters in order, the history with the tool result.
  assert.deepEqual(routeStatuses, [404, 404]);
  assert.deepEqual(vendor.strays, []);
  assert.equal(vendor.sent.length, 2);
  for (const s of vendor.sent) {
    assert.equal(s.method, "POST");
    assert.equal(s.headers["x-api-key"], KEY);
    assert.equal(s.headers["anthropic-version"], "2023-06-01");
    assert.equal(s.headers["anthropic-dangerous-direct-browser-access"], "true");
    assert.equal(s.headers.authorization, undefined);
    assert.deepEqual(Object.keys(JSON.parse(s.text)), ["model", "max_tokens", "thinking", "system", "tools", "messages"]);
  }
  const body = JSON.parse(vendor.sent[1].text);
  assert.equal(body.model, "claude-opus-4-8");
  assert.equal(body.max_tokens, 10000);
  assert.deepEqual(body.thinking, { type: "adaptive" });
  assert.deepEqual(body.tools.map((t) => t.name), ["sektion_anlegen", "artikel_anlegen", "bestand_buchen", "artikel_suchen", "lagerstatus", "bestellvorschlaege", "lagerleiter_bericht"]);
  assert.ok(body.system.endsWith("Aktueller Kontext: 4 Sektionen (Rohre, Platten, Eisen & Stahl, Schrauben & Kleinteile), 14 Artikel, davon 4 unter Mindestbestand."));
  assert.deepEqual(body.messages, [
    { role: "user", content: PROMPT },
    { role: "assistant", content: [{ type: "text", text: "Ich buche das." }, toolUse] },
    {
      role: "user",
      content: [{ type: "tool_result", tool_use_id: "toolu_1", content: '{"ok":true,"artikel":"R-1001 · PVC-U Rohr DN 50","delta":-5,"neuerBestand":31,"einheit":"m"}' }],
    },
  ]);

  const { movements } = await readTables(page, ["movements"]);
  assert.equal(movements.length, 19);
  assert.deepEqual(
    (({ label, einheit, delta, neuerBestand, typ, notiz, createdAt }) => ({ label, einheit, delta, neuerBestand, typ, notiz, createdAt }))(movements.at(-1)),
    { label: "R-1001 · PVC-U Rohr DN 50", einheit: "m", delta: -5, neuerBestand: 31, typ: "entnahme", notiz: "Auftrag 26-130", createdAt: "2026-12-15T08:45:00.000Z" },
  );
  // The article's own journal lists it on top, with its note.
  await page.goto(url("/artikel"));
  await articleRow(page, "R-1001").getByText("R-1001", { exact: true }).click();
  const detail = dialog(page, "PVC-U Rohr DN 50");
  await detail.waitFor();
  assertInOrder(squash(await detail.textContent()), "Letzte Bewegungen", ["Entnahme · Auftrag 26-130", "15.12.2026, 09:45", "-5 m", "→ 31", "Entnahme · Auftrag 26-118"], "detail:");
});

test("a turn failing after its booking keeps the booking's pill, and the next message tells the model it was booked", async ({ page, context, url }) => {
  await loadDemoData(page, url);
  const booking = (id) => ({ type: "tool_use", id, name: "bestand_buchen", input: { artikel: "R-1001", delta: -5, notiz: "Auftrag 26-130" } });
  // The model books once more unless the conversation shows that the booking ran.
  const answerSecond = (body) => {
    const booked = body.messages.some((m) => Array.isArray(m.content) && m.content.some((b) => b.type === "tool_result" && b.tool_use_id === "toolu_1"));
    return booked
      ? message("end_turn", { type: "text", text: "Die Entnahme ist schon gebucht, neuer Bestand 31 m." })
      : message("tool_use", booking("toolu_2"));
  };
  // The call after the booking fails: the connection drops, also on the client's own retries.
  const vendor = await scriptVendor(context, [
    { body: message("tool_use", { type: "text", text: "Ich buche das." }, booking("toolu_1")) },
    { network: true },
    { network: true },
    { network: true },
    { body: answerSecond },
    { body: message("end_turn", { type: "text", text: "Gebucht." }) },
  ]);
  await openAssistant(page, url, KEY);
  const main = page.locator("main");
  await page.getByRole("button", { name: PROMPT }).click();
  const errorBox = main.locator(".text-bad.rounded-xl");
  await errorBox.waitFor();
  assert.equal(vendor.sent.length, 4);
  assertInOrder(squash(await main.textContent()), PROMPT, ["Ich buche das.", "bestand_buchen"], "after the failure:");
  assert.equal(await main.locator(".rounded-full").count(), 1, "the booking's pill stays");
  const stockOf = async () => (await readTables(page, ["articles"])).articles.find((a) => a.artikelnummer === "R-1001").menge;
  assert.equal(await stockOf(), 31);

  const field = page.getByPlaceholder(/^z\. B\. "Lege 20 Platten/);
  await field.fill("Hat das geklappt?");
  await field.press("Enter");
  await main.getByText("Die Entnahme ist schon gebucht, neuer Bestand 31 m.", { exact: true }).waitFor();
  assert.equal(await errorBox.count(), 0);
  assert.equal(await stockOf(), 31, "booked once");
  assert.equal(vendor.sent.length, 5);
  // Roles alternate, and the tool result opens the message that answers its call.
  assert.deepEqual(JSON.parse(vendor.sent[4].text).messages, [
    { role: "user", content: PROMPT },
    { role: "assistant", content: [{ type: "text", text: "Ich buche das." }, booking("toolu_1")] },
    {
      role: "user",
      content: [
        { type: "tool_result", tool_use_id: "toolu_1", content: '{"ok":true,"artikel":"R-1001 · PVC-U Rohr DN 50","delta":-5,"neuerBestand":31,"einheit":"m"}' },
        { type: "text", text: "Hat das geklappt?" },
      ],
    },
  ]);
  assert.deepEqual(vendor.strays, []);
});

test("a key the vendor refuses shows the German authentication text", async ({ page, context, url }) => {
  const vendor = await scriptVendor(context, [
    { status: 401, body: { type: "error", error: { type: "authentication_error", message: "invalid x-api-key" } } },
  ]);
  await page.goto(url("/dashboard"));
  await openAssistant(page, url, "sk-wrong");
  await page.getByPlaceholder(/^z\. B\. "Lege 20 Platten/).fill("Wie viele PVC-Rohre haben wir noch?");
  await page.getByPlaceholder(/^z\. B\. "Lege 20 Platten/).press("Enter");
  await page.locator("main").getByText("Der API-Schlüssel ist ungültig. Bitte in den Einstellungen prüfen.", { exact: true }).waitFor();
  await page.locator("main").getByText("Wie viele PVC-Rohre haben wir noch?", { exact: true }).waitFor();
  assert.equal(vendor.sent.length, 1, "an authentication failure is not repeated");
  assert.equal(vendor.sent[0].headers["x-api-key"], "sk-wrong");
  assert.deepEqual(vendor.strays, []);
});

test("without a key and without a server route the no-key text shows and the message stays", async ({ page, context, url }) => {
  const vendor = await scriptVendor(context, []);
  await openAssistant(page, url, null);
  const routeStatuses = watchRoute(page);
  const hint = page.getByText(/^Hinweis: Der Assistent braucht einen Anthropic-API-Schlüssel/);
  await hint.waitFor();
  await page.getByRole("button", { name: "Was muss nachbestellt werden und wie lange reichen die Bestände?" }).click();
  await page.locator("main").getByText(NO_KEY_TEXT, { exact: true }).waitFor();
  await page.locator("main").getByText("Was muss nachbestellt werden und wie lange reichen die Bestände?", { exact: true }).waitFor();
  assert.equal(await hint.count(), 0);
  assert.ok(!(await page.getByPlaceholder(/^z\. B\. "Lege 20 Platten/).isDisabled()));
  assert.deepEqual(routeStatuses, [404]);
  assert.deepEqual(vendor.sent, []);
  assert.deepEqual(vendor.strays, []);
});
