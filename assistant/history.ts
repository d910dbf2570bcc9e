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

export interface TextBlock {
  type: "text";
  text: string;
}

/** A message as a request carries it: a user turn may join tool results and text. */
export type RequestMessage =
  | { role: "user"; content: string | Array<ToolResultBlock | TextBlock> }
  | { role: "assistant"; content: AnswerBlock[] };

/**
 * The history as a request sends it: user messages in a row (the results of a
 * failed turn, or a question that got no answer, then the next question) are
 * joined into one, in order, so that roles alternate and tool results still
 * open the message that answers their call. Any other history goes as it is.
 */
export function requestMessages(history: ConversationHistory): RequestMessage[] {
  const out: RequestMessage[] = [];
  for (const message of history) {
    const last = out.at(-1);
    if (message.role !== "user" || last?.role !== "user") {
      out.push(message);
      continue;
    }
    out[out.length - 1] = { role: "user", content: [...userBlocks(last.content), ...userBlocks(message.content)] };
  }
  return out;
}

function userBlocks(content: string | Array<ToolResultBlock | TextBlock>): Array<ToolResultBlock | TextBlock> {
  return typeof content === "string" ? [{ type: "text", text: content }] : content;
}

export interface ModelAnswer {
  content: AnswerBlock[];
  stop_reason: string | null;
}

export function isToolUse(block: unknown): block is ToolUseBlock {
  return typeof block === "object" && block !== null && (block as { type?: unknown }).type === "tool_use";
}
