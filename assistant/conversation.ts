// One turn of the chat: the model is called with the conversation, the tools
// it asks for run one after another against the store, their results go back,
// until it answers without tools or the turn has used its model calls.

import { errorText } from "@/shared/errorText";
import { executeAssistantTool, type AssistantToolError } from "./executor";
import { isToolUse, type ConversationHistory, type ToolResultBlock } from "./history";
import { callModel } from "./modelClient";
import { buildSystemPrompt } from "./systemPrompt";

export const MAX_MODEL_CALLS = 8;

export interface AssistantProgressEvent {
  typ: "tool";
  name: string;
}

/**
 * Runs one turn for the history that ends with the user's new message and
 * returns that history extended by the turn's answers and tool results.
 * A failed model call raises its error; what the tools wrote stays, and
 * `onExchange` has been given the history up to the last answer whose tools
 * ran, with their results: what the next turn must send, or the model would
 * not know that they ran (and would book the same booking again).
 */
export async function runAssistantTurn(
  history: ConversationHistory,
  apiKey: string | null | undefined,
  onProgress?: (event: AssistantProgressEvent) => void,
  onExchange?: (history: ConversationHistory) => void,
): Promise<ConversationHistory> {
  const turn = [...history];
  // Built once: every call of the turn carries the counts of its start.
  const system = await buildSystemPrompt();
  for (let call = 0; call < MAX_MODEL_CALLS; call++) {
    const answer = await callModel(turn, system, apiKey);
    turn.push({ role: "assistant", content: answer.content });
    if (answer.stop_reason !== "tool_use") break;

    const results: ToolResultBlock[] = [];
    for (const block of Array.isArray(answer.content) ? answer.content : []) {
      if (!isToolUse(block)) continue;
      onProgress?.({ typ: "tool", name: block.name });
      let content: string;
      try {
        content = await executeAssistantTool(block.name, block.input);
      } catch (err) {
        content = JSON.stringify({ fehler: errorText(err) } satisfies AssistantToolError);
      }
      results.push({ type: "tool_result", tool_use_id: block.id, content });
    }
    if (results.length === 0) break;
    turn.push({ role: "user", content: results });
    onExchange?.([...turn]);
  }
  return turn;
}
