// The conversation as the vendor's Messages API carries it, and the model
// answer as the loop reads it, whichever way it came.

export interface ToolUseBlock {
  type: "tool_use";
  id: string;
  name: string;
  input: unknown;
}

export interface ToolResultBlock {
  type: "tool_result";
  tool_use_id: string;
  content: string;
}

/** Any block of a model answer: text, tool_use, thinking or a kind not known here. */
export interface AnswerBlock {
  type: string;
  [field: string]: unknown;
}

export type ConversationMessage =
  | { role: "user"; content: string }
  | { role: "user"; content: ToolResultBlock[] }
  | { role: "assistant"; content: AnswerBlock[] };

export type ConversationHistory = ConversationMessage[];

export interface ModelAnswer {
  content: AnswerBlock[];
  stop_reason: string | null;
}

export function isToolUse(block: unknown): block is ToolUseBlock {
  return typeof block === "object" && block !== null && (block as { type?: unknown }).type === "tool_use";
}
