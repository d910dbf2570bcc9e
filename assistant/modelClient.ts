// One model call: first the same-origin route a web deployment may offer,
// then, when there is none, the vendor's Messages API with the user's own key
// through the client library, loaded only when it is needed.

import { requestMessages, type ConversationHistory, type ModelAnswer, type RequestMessage } from "./history";
import { ASSISTANT_TOOLS } from "./tools";

export const MODEL = "claude-opus-4-8";
export const MAX_TOKENS = 10000;
const ROUTE = "/api/ai";

/** Raised when neither the route nor a stored key can reach the model. */
export const NO_KEY = "no-key";
export const AUTHENTICATION_FAILED = "Der API-Schlüssel ist ungültig. Bitte in den Einstellungen prüfen.";
export const RATE_LIMITED = "Rate-Limit erreicht \u2013 bitte einen Moment warten.";

// The answer of the route, or null when it gave none.
async function postToRoute(messages: RequestMessage[], system: string, apiKey: string | null | undefined): Promise<Response | null> {
  const headers: Record<string, string> = { "content-type": "application/json" };
  if (apiKey) headers["x-user-key"] = apiKey;
  try {
    return await fetch(ROUTE, { method: "POST", headers, body: JSON.stringify({ messages, system }) });
  } catch {
    return null;
  }
}

async function routeFailure(res: Response): Promise<Error> {
  try {
    const body: unknown = await res.json();
    const error = typeof body === "object" && body !== null ? (body as { error?: unknown }).error : undefined;
    // An empty or non-text field would leave the user with no message at all.
    if (typeof error === "string" && error !== "") return new Error(error);
  } catch {
    // not JSON: the status says it
  }
  return new Error(`API-Fehler (${res.status})`);
}

async function callVendor(messages: RequestMessage[], system: string, apiKey: string): Promise<ModelAnswer> {
  const { default: Anthropic, AuthenticationError, RateLimitError } = await import("@anthropic-ai/sdk");
  const client = new Anthropic({ apiKey, dangerouslyAllowBrowser: true });
  try {
    const answer = await client.messages.create({
      model: MODEL,
      max_tokens: MAX_TOKENS,
      thinking: { type: "adaptive" },
      system,
      tools: ASSISTANT_TOOLS as unknown as Parameters<typeof client.messages.create>[0]["tools"],
      messages: messages as Parameters<typeof client.messages.create>[0]["messages"],
    });
    return answer as unknown as ModelAnswer;
  } catch (err) {
    if (err instanceof AuthenticationError) throw new Error(AUTHENTICATION_FAILED);
    if (err instanceof RateLimitError) throw new Error(RATE_LIMITED);
    throw err;
  }
}

/** One model call with the conversation and system prompt; raises the call's error. */
export async function callModel(history: ConversationHistory, system: string, apiKey: string | null | undefined): Promise<ModelAnswer> {
  const messages = requestMessages(history);
  const res = await postToRoute(messages, system, apiKey);
  if (res && res.status !== 404 && res.status !== 405) {
    if (!res.ok) throw await routeFailure(res);
    return (await res.json()) as ModelAnswer;
  }
  if (!apiKey) throw new Error(NO_KEY);
  return callVendor(messages, system, apiKey);
}

/** Completes when one model call with a fixed test conversation succeeds. */
export async function testAssistantConnection(apiKey: string | null | undefined): Promise<void> {
  await callModel(
    [{ role: "user", content: "Antworte nur mit: OK" }],
    "Du bist ein Verbindungstest. Antworte ausschließlich mit OK.",
    apiKey,
  );
}
