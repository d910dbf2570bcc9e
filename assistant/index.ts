// The assistant's public surface for the pages.

export { ASSISTANT_TOOLS, type AssistantToolDefinition, type AssistantToolName } from "./tools";
export { executeAssistantTool, type AssistantToolError } from "./executor";
export { buildSystemPrompt } from "./systemPrompt";
export { callModel, testAssistantConnection, NO_KEY } from "./modelClient";
export { runAssistantTurn, MAX_MODEL_CALLS, type AssistantProgressEvent } from "./conversation";
export { requestMessages } from "./history";
export type { AnswerBlock, ConversationHistory, ConversationMessage, ModelAnswer, RequestMessage, TextBlock, ToolResultBlock, ToolUseBlock } from "./history";

/** Window-storage key of the user's own API key. */
export const API_KEY_STORAGE_KEY = "kistenwart.apikey";
