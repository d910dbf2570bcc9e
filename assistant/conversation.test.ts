import { APIError } from "@anthropic-ai/sdk";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import { allArticles, seedDemoData } from "@/store";
import { resetDbForTests } from "@/store/db";
import type { AnswerBlock, ConversationHistory, ModelAnswer } from "./history";
import { ASSISTANT_TOOLS } from "./tools";

// The real executor, except where a test makes one call raise.
const executor = vi.hoisted(() => ({ failNext: null as Error | null }));
vi.mock("./executor", async (importOriginal) => {
  const real = await importOriginal<typeof import("./executor")>();
  return {
    ...real,
    executeAssistantTool: (name: string, input: unknown) => {
      const err = executor.failNext;
      executor.failNext = null;
      return err ? Promise.reject(err) : real.executeAssistantTool(name, input);
    },
  };
});
const { runAssistantTurn, MAX_MODEL_CALLS } = await import("./conversation");
const { testAssistantConnection } = await import("./modelClient");

const KEY = "sk-test-0123456789";
const VENDOR_URL = "https://api.anthropic.com/v1/messages";

interface Sent {
  url: string;
  method: string;
  headers: Record<string, string>;
  text: string;
  body: Record<string, unknown>;
}
type Reply = { status: number; body: string; headers?: Record<string, string> };

const json = (status: number, value: unknown, headers: Record<string, string> = {}): Reply => ({
  status,
  body: JSON.stringify(value),
  headers: { "content-type": "application/json", ...headers },
});
const answer = (stop_reason: string, ...content: AnswerBlock[]): Reply => json(200, { id: "msg", type: "message", role: "assistant", content, stop_reason });
const text = (t: string): AnswerBlock => ({ type: "text", text: t });
const toolUse = (id: string, name: string, input: unknown = {}): AnswerBlock => ({ type: "tool_use", id, name, input });

let sent: Sent[];
let log: string[];
let routeReply: () => Reply | Promise<never>;
let vendorReplies: Reply[];

beforeEach(async () => {
  await resetDbForTests();
  sent = [];
  log = [];
  executor.failNext = null;
  routeReply = () => ({ status: 404, body: "<!DOCTYPE html><title>404</title>", headers: { "content-type": "text/html" } });
  vendorReplies = [];
  // The machine's own settings for the client library must not steer these requests.
  for (const name of ["ANTHROPIC_BASE_URL", "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_CUSTOM_HEADERS", "ANTHROPIC_LOG"]) {
    vi.stubEnv(name, undefined);
  }
  vi.stubGlobal("fetch", async (input: string | URL | Request, init: RequestInit = {}) => {
    const url = String(input instanceof Request ? input.url : input);
    const headers = Object.fromEntries(new Headers(init.headers).entries());
    const bodyText = typeof init.body === "string" ? init.body : "";
    sent.push({ url, method: init.method ?? "GET", headers, text: bodyText, body: bodyText ? JSON.parse(bodyText) : {} });
    let reply: Reply;
    if (url === "/api/ai") {
      log.push("route");
      reply = await routeReply();
    } else if (url === VENDOR_URL) {
      log.push("vendor");
      const next = vendorReplies.shift();
      if (!next) throw new Error("unexpected vendor request");
      reply = next;
    } else {
      throw new Error(`unexpected request to ${url}`);
    }
    return new Response(reply.body, { status: reply.status, headers: reply.headers });
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.unstubAllEnvs();
});

const vendorRequests = () => sent.filter((s) => s.url === VENDOR_URL);
const routeRequests = () => sent.filter((s) => s.url === "/api/ai");
const userMessage = (content: string): ConversationHistory => [{ role: "user", content }];
const progress = (event: { typ: string; name: string }) => log.push(`${event.typ}:${event.name}`);

describe("what is sent", () => {
  test("one answer without tools: route first, then the vendor with the key, version, browser header and parameters in order", async () => {
    vendorReplies = [answer("end_turn", text("Hallo!"))];
    const history = userMessage("Hallo");
    const result = await runAssistantTurn(history, KEY, progress);

    expect(result).toEqual([
      { role: "user", content: "Hallo" },
      { role: "assistant", content: [{ type: "text", text: "Hallo!" }] },
    ]);
    expect(history).toHaveLength(1);
    expect(log).toEqual(["route", "vendor"]);

    const [route] = routeRequests();
    expect(route.method).toBe("POST");
    expect(route.headers).toMatchObject({ "content-type": "application/json", "x-user-key": KEY });
    expect(Object.keys(route.body)).toEqual(["messages", "system"]);
    expect(route.body.messages).toEqual(history);

    const [vendor] = vendorRequests();
    expect(vendor.method).toBe("POST");
    expect(vendor.headers).toMatchObject({
      "x-api-key": KEY,
      "anthropic-version": "2023-06-01",
      "anthropic-dangerous-direct-browser-access": "true",
    });
    expect(vendor.headers.authorization).toBeUndefined();
    expect(Object.keys(vendor.body)).toEqual(["model", "max_tokens", "thinking", "system", "tools", "messages"]);
    expect(vendor.body).toEqual({
      model: "claude-opus-4-8",
      max_tokens: 10000,
      thinking: { type: "adaptive" },
      system: route.body.system,
      tools: ASSISTANT_TOOLS,
      messages: history,
    });
    expect((vendor.body.system as string).split("\n").at(-1)).toBe(
      "Aktueller Kontext: 0 Sektionen (noch keine), 0 Artikel, davon 0 unter Mindestbestand.",
    );
    // The key travels in its one header and nowhere else.
    const keyHeaders = sent.flatMap((s) => Object.entries(s.headers).filter(([, v]) => v.includes(KEY)).map(([k]) => k));
    expect(keyHeaders).toEqual(["x-user-key", "x-api-key"]);
    expect(sent.some((s) => s.text.includes(KEY) || s.url.includes(KEY))).toBe(false);
  });

  test.each([
    ["no key", null],
    ["an empty key", ""],
  ])("with %s the route gets no x-user-key, and without a route the call fails with no-key before any vendor request", async (_label, key) => {
    await expect(runAssistantTurn(userMessage("Hallo"), key)).rejects.toThrow(new Error("no-key"));
    expect(routeRequests()[0].headers["x-user-key"]).toBeUndefined();
    expect(vendorRequests()).toEqual([]);
  });

  test.each<[string, () => Reply | Promise<never>]>([
    ["405", () => ({ status: 405, body: "" })],
    ["no answer at all", () => Promise.reject(new TypeError("Failed to fetch"))],
  ])("a route answering %s counts as absent", async (_label, reply) => {
    routeReply = reply;
    vendorReplies = [answer("end_turn", text("ok"))];
    await runAssistantTurn(userMessage("Hallo"), KEY);
    expect(log).toEqual(["route", "vendor"]);
  });
});

describe("the loop", () => {
  test("two tools in one answer run in order with progress before each; one results message keeps their order; the prompt stays that of the start", async () => {
    await seedDemoData();
    const first = [
      { type: "thinking", thinking: "Erst anlegen, dann buchen.", signature: "sig" },
      text("Ich lege an und buche."),
      toolUse("t1", "artikel_anlegen", { name: "Muffe DN 50", sektion: "Rohre", artikelnummer: "R-1005", menge: 10, einheit: "Stück" }),
      toolUse("t2", "bestand_buchen", { artikel: "R-1001", delta: -5, notiz: "Auftrag 26-130" }),
    ];
    vendorReplies = [answer("tool_use", ...first), answer("end_turn", text("Erledigt."))];
    const result = await runAssistantTurn(userMessage("Lege an und buche"), KEY, progress);

    expect(log).toEqual(["route", "vendor", "tool:artikel_anlegen", "tool:bestand_buchen", "route", "vendor"]);
    const toolResults = {
      role: "user",
      content: [
        { type: "tool_result", tool_use_id: "t1", content: '{"ok":true,"id":15,"artikelnummer":"R-1005","name":"Muffe DN 50","sektion":"Rohre","bestand":10}' },
        { type: "tool_result", tool_use_id: "t2", content: '{"ok":true,"artikel":"R-1001 · PVC-U Rohr DN 50","delta":-5,"neuerBestand":31,"einheit":"m"}' },
      ],
    };
    const expectedHistory = [
      { role: "user", content: "Lege an und buche" },
      { role: "assistant", content: first },
      toolResults,
      { role: "assistant", content: [text("Erledigt.")] },
    ];
    expect(result).toEqual(expectedHistory);
    const [call1, call2] = vendorRequests();
    expect(call2.body.messages).toEqual(expectedHistory.slice(0, 3));
    expect(call2.body.system).toBe(call1.body.system);
    expect(call1.body.system).toContain("14 Artikel, davon 4 unter Mindestbestand.");
    expect((await allArticles()).map((a) => a.artikelnummer)).toContain("R-1005");
  });

  test('"tool_use" without a tool block ends the turn after one call', async () => {
    vendorReplies = [answer("tool_use", text("Moment …"))];
    const result = await runAssistantTurn(userMessage("Hallo"), KEY, progress);
    expect(result).toEqual([userMessage("Hallo")[0], { role: "assistant", content: [text("Moment …")] }]);
    expect(log).toEqual(["route", "vendor"]);
  });

  test("when every answer asks for a tool, the eighth call is the last and the history ends with its results", async () => {
    vendorReplies = Array.from({ length: MAX_MODEL_CALLS + 1 }, (_, i) => answer("tool_use", toolUse(`t${i}`, "lagerstatus")));
    const result = await runAssistantTurn(userMessage("Status?"), KEY, progress);
    expect(vendorRequests()).toHaveLength(8);
    expect(log.filter((l) => l.startsWith("tool:"))).toHaveLength(8);
    expect(result).toHaveLength(1 + 8 * 2);
    expect(result.at(-1)).toEqual({
      role: "user",
      content: [{ type: "tool_result", tool_use_id: "t7", content: '{"sektionen":[],"artikelGesamt":0,"gesamtwertEuro":0,"unterMindestbestand":[]}' }],
    });
  });

  test("a tool that raises is answered with its error's text form and the turn goes on", async () => {
    executor.failNext = new Error("Artikel nicht gefunden");
    vendorReplies = [answer("tool_use", toolUse("t1", "bestand_buchen", { artikel: "R-1001", delta: 1 })), answer("end_turn", text("Nicht gefunden."))];
    const result = await runAssistantTurn(userMessage("Buche"), KEY);
    expect(result[2]).toEqual({
      role: "user",
      content: [{ type: "tool_result", tool_use_id: "t1", content: '{"fehler":"Error: Artikel nicht gefunden"}' }],
    });
    expect(result).toHaveLength(4);
  });

  test("a failed call ends the turn with its error while the store keeps what its tools wrote", async () => {
    await seedDemoData();
    vendorReplies = [answer("tool_use", toolUse("t1", "bestand_buchen", { artikel: "R-1001", delta: -5 })), json(401, { type: "error", error: { type: "authentication_error", message: "invalid x-api-key" } })];
    await expect(runAssistantTurn(userMessage("Buche"), KEY)).rejects.toThrow(new Error("Der API-Schlüssel ist ungültig. Bitte in den Einstellungen prüfen."));
    expect((await allArticles()).find((a) => a.artikelnummer === "R-1001")?.menge).toBe(31);
  });
});

describe("a failed turn", () => {
  test("keeps each tool call with its result; the next turn sends them before its question, and the booking is made once", async () => {
    await seedDemoData();
    const booking = toolUse("t1", "bestand_buchen", { artikel: "R-1001", delta: -5, notiz: "Auftrag 26-130" });
    const overloaded = () => json(529, { type: "error", error: { type: "overloaded_error", message: "Overloaded" } }, { "retry-after-ms": "1" });
    vendorReplies = [answer("tool_use", text("Ich buche."), booking), overloaded(), overloaded(), overloaded()];
    const kept: ConversationHistory[] = [];
    const first = userMessage("Buche 5 m R-1001");

    await expect(runAssistantTurn(first, KEY, progress, (h) => kept.push(h))).rejects.toThrow(/Overloaded/);

    const results = {
      role: "user",
      content: [{ type: "tool_result", tool_use_id: "t1", content: '{"ok":true,"artikel":"R-1001 · PVC-U Rohr DN 50","delta":-5,"neuerBestand":31,"einheit":"m"}' }],
    };
    expect(kept).toEqual([[first[0], { role: "assistant", content: [text("Ich buche."), booking] }, results]]);
    expect(first).toHaveLength(1);

    sent = [];
    vendorReplies = [answer("end_turn", text("Das ist schon gebucht: neuer Bestand 31 m."))];
    const next: ConversationHistory = [...kept[0], { role: "user", content: "Hat es geklappt?" }];
    const result = await runAssistantTurn(next, KEY);

    expect(result).toEqual([...next, { role: "assistant", content: [text("Das ist schon gebucht: neuer Bestand 31 m.")] }]);
    // Roles alternate, and the tool result opens the message that answers its call.
    const [call] = vendorRequests();
    expect(call.body.messages).toEqual([
      first[0],
      { role: "assistant", content: [text("Ich buche."), booking] },
      { role: "user", content: [...results.content, { type: "text", text: "Hat es geklappt?" }] },
    ]);
    expect(routeRequests()[0].body.messages).toEqual(call.body.messages);
    expect((await allArticles()).find((a) => a.artikelnummer === "R-1001")?.menge).toBe(31);
  });

  test("a failure at the first call keeps nothing but the question", async () => {
    vendorReplies = [json(400, { type: "error", error: { type: "invalid_request_error", message: "kaputt" } })];
    const kept: ConversationHistory[] = [];
    await expect(runAssistantTurn(userMessage("Hallo"), KEY, undefined, (h) => kept.push(h))).rejects.toThrow(/kaputt/);
    expect(kept).toEqual([]);
  });
});

describe("failures", () => {
  test.each<[string, Reply[], string, number]>([
    ["401 is the authentication text, not retried", [json(401, { type: "error", error: { type: "authentication_error", message: "invalid x-api-key" } })], "Der API-Schlüssel ist ungültig. Bitte in den Einstellungen prüfen.", 1],
    [
      "429 is the rate-limit text after the library's own retries",
      Array.from({ length: 3 }, () => json(429, { type: "error", error: { type: "rate_limit_error", message: "slow down" } }, { "retry-after-ms": "1" })),
      "Rate-Limit erreicht – bitte einen Moment warten.",
      3,
    ],
  ])("%s", async (_label, replies, message, requests) => {
    vendorReplies = replies;
    const err = await runAssistantTurn(userMessage("Hallo"), KEY).catch((e: unknown) => e);
    expect(err).toEqual(new Error(message));
    expect(vendorRequests()).toHaveLength(requests);
  });

  test("any other vendor failure is the library's own error, without the key", async () => {
    vendorReplies = [json(400, { type: "error", error: { type: "invalid_request_error", message: "messages: roles must alternate" } })];
    const err = await runAssistantTurn(userMessage("Hallo"), KEY).catch((e: unknown) => e);
    expect(err).toBeInstanceOf(APIError);
    expect((err as APIError).status).toBe(400);
    expect((err as Error).message).toContain("roles must alternate");
    expect((err as Error).message).not.toContain(KEY);
  });

  test.each<[string, Reply, string]>([
    ["502 with an HTML body", { status: 502, body: "<html><body>Bad Gateway</body></html>", headers: { "content-type": "text/html" } }, "API-Fehler (502)"],
    ["500 with a JSON error", json(500, { error: "ANTHROPIC_API_KEY ist auf dem Server nicht gesetzt." }), "ANTHROPIC_API_KEY ist auf dem Server nicht gesetzt."],
    ["401 with JSON but no error field", json(401, { message: "nope" }), "API-Fehler (401)"],
    ["400 with an error that is no text", json(400, { error: { message: "nope" } }), "API-Fehler (400)"],
  ])("a route answering %s raises that message and the vendor is not asked", async (_label, reply, message) => {
    routeReply = () => reply;
    await expect(runAssistantTurn(userMessage("Hallo"), KEY)).rejects.toThrow(new Error(message));
    expect(vendorRequests()).toEqual([]);
  });

  test("a route answering success is the model answer; a success that is not JSON raises the JSON reader's error", async () => {
    const routed: ModelAnswer = { content: [text("Vom Server.")], stop_reason: "end_turn" };
    routeReply = () => json(200, routed);
    expect((await runAssistantTurn(userMessage("Hallo"), null)).at(-1)).toEqual({ role: "assistant", content: routed.content });
    routeReply = () => ({ status: 200, body: "<html></html>", headers: { "content-type": "text/html" } });
    await expect(runAssistantTurn(userMessage("Hallo"), null)).rejects.toThrow(SyntaxError);
    expect(vendorRequests()).toEqual([]);
  });
});

describe("testAssistantConnection", () => {
  test("sends the fixed test conversation with the turn's settings and passes on any answer", async () => {
    await seedDemoData();
    vendorReplies = [answer("end_turn", text("Nein."))];
    await expect(testAssistantConnection(KEY)).resolves.toBeUndefined();
    expect(log).toEqual(["route", "vendor"]);
    const [vendor] = vendorRequests();
    expect(vendor.body).toEqual({
      model: "claude-opus-4-8",
      max_tokens: 10000,
      thinking: { type: "adaptive" },
      system: "Du bist ein Verbindungstest. Antworte ausschließlich mit OK.",
      tools: ASSISTANT_TOOLS,
      messages: [{ role: "user", content: "Antworte nur mit: OK" }],
    });
  });

  test.each<[string, string | null, Reply[], string]>([
    ["without a key and route", null, [], "no-key"],
    ["with a refused key", KEY, [json(401, { type: "error", error: { type: "authentication_error", message: "invalid" } })], "Der API-Schlüssel ist ungültig. Bitte in den Einstellungen prüfen."],
  ])("raises the call's error %s", async (_label, key, replies, message) => {
    vendorReplies = replies;
    await expect(testAssistantConnection(key)).rejects.toThrow(new Error(message));
  });
});
