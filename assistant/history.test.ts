import { describe, expect, test } from "vitest";
import { requestMessages, type ConversationHistory, type RequestMessage } from "./history";

const results = (id: string) => ({ role: "user" as const, content: [{ type: "tool_result" as const, tool_use_id: id, content: "{}" }] });
const asks = (id: string) => ({ role: "assistant" as const, content: [{ type: "tool_use", id, name: "lagerstatus", input: {} }] });
const says = (text: string) => ({ role: "assistant" as const, content: [{ type: "text", text }] });

describe("the history as a request sends it", () => {
  test.each<[string, ConversationHistory, RequestMessage[]]>([
    ["alternating roles go as they are", [{ role: "user", content: "A" }, asks("t1"), results("t1"), says("ok")], [{ role: "user", content: "A" }, asks("t1"), results("t1"), says("ok")]],
    [
      "results of a failed turn, then the next question: one message, results first",
      [{ role: "user", content: "A" }, asks("t1"), results("t1"), { role: "user", content: "B" }],
      [{ role: "user", content: "A" }, asks("t1"), { role: "user", content: [...results("t1").content, { type: "text", text: "B" }] }],
    ],
    [
      "a question without an answer, then the next",
      [{ role: "user", content: "A" }, { role: "user", content: "B" }, { role: "user", content: "C" }],
      [{ role: "user", content: [{ type: "text", text: "A" }, { type: "text", text: "B" }, { type: "text", text: "C" }] }],
    ],
  ])("%s", (_label, history, expected) => {
    const before = structuredClone(history);
    expect(requestMessages(history)).toEqual(expected);
    expect(history).toEqual(before);
  });
});
