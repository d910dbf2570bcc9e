import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";
import type { AssistantProgressEvent, ConversationHistory } from "@/assistant";

type Turn = (
  history: ConversationHistory,
  key: string | null | undefined,
  onProgress?: (e: AssistantProgressEvent) => void,
  onExchange?: (h: ConversationHistory) => void,
) => Promise<ConversationHistory>;
const runAssistantTurn = vi.fn<Turn>();
vi.mock("@/assistant", async (importOriginal) => ({
  ...(await importOriginal<typeof import("@/assistant")>()),
  runAssistantTurn: (...args: Parameters<Turn>) => runAssistantTurn(...args),
}));
const { AssistantPage, NO_KEY_TEXT, SUGGESTED_PROMPTS } = await import("./AssistantPage");

const PLACEHOLDER = 'z. B. "Lege 20 Platten PE-HD 15 mm in Sektion Platten an" …';
const KEY_HINT = /Hinweis: Der Assistent braucht einen Anthropic-API-Schlüssel/;
const field = () => screen.getByPlaceholderText(PLACEHOLDER) as HTMLInputElement;
const sendButton = () => screen.getByRole("button", { name: "Senden" }) as HTMLButtonElement;
const micButton = () => screen.queryByTitle(/Per Sprache diktieren|Aufnahme stoppen/) as HTMLButtonElement | null;

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const user = (content: string) => ({ role: "user" as const, content });

beforeEach(() => {
  runAssistantTurn.mockReset();
  localStorage.clear();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

async function type(text: string) {
  fireEvent.change(field(), { target: { value: text } });
}
async function submit() {
  await act(async () => {
    fireEvent.submit(field().closest("form")!);
  });
}

describe("AssistantPage", () => {
  test("starts with the example prompts, the key hint, a disabled send button and no dictation without recognition", async () => {
    render(<AssistantPage />);
    expect(screen.getByRole("heading", { name: "KI-Assistent" })).toBeTruthy();
    expect(screen.getByText("Probier zum Beispiel:")).toBeTruthy();
    expect(screen.getAllByRole("button").filter((b) => b.classList.contains("chip")).map((b) => b.textContent)).toEqual([...SUGGESTED_PROMPTS]);
    expect(screen.getByText(KEY_HINT).textContent).toBe(
      "Hinweis: Der Assistent braucht einen Anthropic-API-Schlüssel. Falls auf dem Server keiner hinterlegt ist, kannst du deinen eigenen in den Einstellungen speichern.",
    );
    expect(screen.getByRole("link", { name: "Einstellungen" }).getAttribute("href")).toBe("/einstellungen");
    expect(sendButton().disabled).toBe(true);
    expect(micButton()).toBeNull();
  });

  test("a stored key hides the hint and is passed to the turn", async () => {
    localStorage.setItem("kistenwart.apikey", "sk-eigener");
    runAssistantTurn.mockImplementation(async (h) => h);
    render(<AssistantPage />);
    expect(screen.queryByText(KEY_HINT)).toBeNull();
    await type("Hallo");
    await submit();
    expect(runAssistantTurn.mock.calls[0][1]).toBe("sk-eigener");
  });

  test("blanks only leave the send button disabled and Enter does nothing", async () => {
    render(<AssistantPage />);
    await type("   ");
    expect(sendButton().disabled).toBe(true);
    await submit();
    expect(runAssistantTurn).not.toHaveBeenCalled();
    expect(screen.getByText("Probier zum Beispiel:")).toBeTruthy();
  });

  test("an example prompt is sent at once, empties the input, and the prompts and the key hint go", async () => {
    runAssistantTurn.mockImplementation(async (h) => [...h, { role: "assistant", content: [{ type: "text", text: "Hier der Bericht." }] }]);
    render(<AssistantPage />);
    await type("angefangen");
    await act(async () => {
      fireEvent.click(screen.getByRole("button", { name: SUGGESTED_PROMPTS[0] }));
    });
    expect(runAssistantTurn.mock.calls[0][0]).toEqual([user("Gib mir den Lagerleiter-Bericht")]);
    expect(runAssistantTurn.mock.calls[0][1]).toBeNull();
    expect(field().value).toBe("");
    expect(screen.queryByText("Probier zum Beispiel:")).toBeNull();
    expect(screen.queryByText(KEY_HINT)).toBeNull();
    expect(screen.getByText("Gib mir den Lagerleiter-Bericht")).toBeTruthy();
    expect(screen.getByText("Hier der Bericht.")).toBeTruthy();
  });

  test("while a turn runs: thinking, then the latest tool; everything disabled; a second send does nothing", async () => {
    const turn = deferred<ConversationHistory>();
    let progress: ((e: AssistantProgressEvent) => void) | undefined;
    runAssistantTurn.mockImplementation((_h, _k, onProgress) => {
      progress = onProgress;
      return turn.promise;
    });
    render(<AssistantPage />);
    await type("  Was fehlt?  ");
    await submit();
    expect(runAssistantTurn.mock.calls[0][0]).toEqual([user("Was fehlt?")]);
    expect(screen.getByText("Denke nach …")).toBeTruthy();
    expect(field().disabled).toBe(true);
    expect(sendButton().disabled).toBe(true);

    act(() => progress!({ typ: "tool", name: "artikel_suchen" }));
    act(() => progress!({ typ: "tool", name: "bestellvorschlaege" }));
    expect(screen.queryByText("Denke nach …")).toBeNull();
    expect(screen.getByText("Führe aus: bestellvorschlaege …")).toBeTruthy();

    await submit();
    expect(runAssistantTurn).toHaveBeenCalledTimes(1);

    await act(async () => turn.resolve([user("Was fehlt?"), { role: "assistant", content: [{ type: "text", text: "Nichts." }] }]));
    expect(screen.queryByText(/Führe aus/)).toBeNull();
    expect(field().disabled).toBe(false);
  });

  test("pills and bubbles in block order; tool results, thinking and empty texts show nothing; markup stays text", async () => {
    const answer: ConversationHistory = [
      user("Buche <b>5 m</b>"),
      {
        role: "assistant",
        content: [
          { type: "thinking", thinking: "geheim" },
          { type: "text", text: "" },
          { type: "tool_use", id: "t1", name: "artikel_suchen", input: {} },
          { type: "text", text: "Gefunden.\n<img src=x onerror=alert(1)>" },
          { type: "tool_use", id: "t2", name: "bestand_buchen", input: {} },
        ],
      },
      { role: "user", content: [{ type: "tool_result", tool_use_id: "t1", content: '{"ergebnis":"unsichtbar"}' }] },
      { role: "assistant", content: [{ type: "text", text: "Gebucht: 31 m." }] },
    ];
    runAssistantTurn.mockResolvedValue(answer);
    const { container } = render(<AssistantPage />);
    await type("Buche <b>5 m</b>");
    await submit();

    const list = container.querySelector(".space-y-3")!;
    const shown = [...list.querySelectorAll(".rounded-2xl, .rounded-full")].map((el) => el.textContent);
    expect(shown).toEqual(["Buche <b>5 m</b>", " artikel_suchen", "Gefunden.\n<img src=x onerror=alert(1)>", " bestand_buchen", "Gebucht: 31 m."]);
    expect(list.querySelector("b, img")).toBeNull();
    expect(list.textContent).not.toContain("unsichtbar");
    expect(list.textContent).not.toContain("geheim");
    expect(list.querySelectorAll("svg.lucide-wrench")).toHaveLength(2);
  });

  test("a turn that ended on tool results shows its pills and no text bubble", async () => {
    const history: ConversationHistory = [user("Status?")];
    for (let i = 0; i < 8; i++) {
      history.push({ role: "assistant", content: [{ type: "tool_use", id: `t${i}`, name: "lagerstatus", input: {} }] });
      history.push({ role: "user", content: [{ type: "tool_result", tool_use_id: `t${i}`, content: "{}" }] });
    }
    runAssistantTurn.mockResolvedValue(history);
    const { container } = render(<AssistantPage />);
    await type("Status?");
    await submit();
    expect(container.querySelectorAll(".rounded-full")).toHaveLength(8);
    expect(container.querySelectorAll(".rounded-bl-sm")).toHaveLength(0);
  });

  test.each([
    ["no-key becomes the German hint", "no-key", NO_KEY_TEXT],
    ["other messages are shown as they come", "Rate-Limit erreicht – bitte einen Moment warten.", "Rate-Limit erreicht – bitte einen Moment warten."],
  ])("a failed turn: %s; the user's message stays and goes again with the next one", async (_label, message, shown) => {
    runAssistantTurn.mockRejectedValueOnce(new Error(message));
    render(<AssistantPage />);
    await type("Erste Frage");
    await submit();
    expect(screen.getByText(shown).className).toContain("text-bad");
    expect(screen.getByText("Erste Frage")).toBeTruthy();
    expect(screen.queryByText(KEY_HINT)).toBeNull();
    expect(screen.queryByText("Denke nach …")).toBeNull();

    const second = deferred<ConversationHistory>();
    runAssistantTurn.mockReturnValueOnce(second.promise);
    await type("Zweite Frage");
    await submit();
    expect(screen.queryByText(shown)).toBeNull();
    expect(runAssistantTurn.mock.calls[1][0]).toEqual([user("Erste Frage"), user("Zweite Frage")]);
    await act(async () => second.resolve([]));
  });

  test("a turn failing after a tool ran keeps that tool's pill and result, and the next send carries them", async () => {
    const ran: ConversationHistory = [
      user("Buche 5 m R-1001"),
      { role: "assistant", content: [{ type: "text", text: "Ich buche." }, { type: "tool_use", id: "t1", name: "bestand_buchen", input: {} }] },
      { role: "user", content: [{ type: "tool_result", tool_use_id: "t1", content: '{"ok":true,"neuerBestand":31}' }] },
    ];
    runAssistantTurn.mockImplementationOnce(async (_h, _k, _p, onExchange) => {
      onExchange?.(ran);
      throw new Error("Overloaded");
    });
    const { container } = render(<AssistantPage />);
    await type("Buche 5 m R-1001");
    await submit();
    expect(screen.getByText("Overloaded").className).toContain("text-bad");
    expect(screen.getByText("Ich buche.")).toBeTruthy();
    expect([...container.querySelectorAll(".rounded-full")].map((p) => p.textContent?.trim())).toEqual(["bestand_buchen"]);
    expect(container.textContent).not.toContain("neuerBestand");

    runAssistantTurn.mockImplementationOnce(async (h) => h);
    await type("Hat es geklappt?");
    await submit();
    expect(runAssistantTurn.mock.calls[1][0]).toEqual([...ran, user("Hat es geklappt?")]);
  });

  test("leaving the page and coming back starts an empty conversation", async () => {
    runAssistantTurn.mockImplementation(async (h) => [...h, { role: "assistant", content: [{ type: "text", text: "Antwort" }] }]);
    const first = render(<AssistantPage />);
    await type("Hallo");
    await submit();
    expect(screen.getByText("Antwort")).toBeTruthy();
    first.unmount();
    render(<AssistantPage />);
    expect(screen.queryByText("Antwort")).toBeNull();
    expect(screen.getByText("Probier zum Beispiel:")).toBeTruthy();
    expect(field().value).toBe("");
  });
});

describe("dictation", () => {
  class FakeRecognizer {
    static made: FakeRecognizer[] = [];
    lang = "";
    interimResults = true;
    maxAlternatives = 5;
    continuous = false;
    onresult: ((e: unknown) => void) | null = null;
    onend: (() => void) | null = null;
    onerror: (() => void) | null = null;
    start = vi.fn();
    stop = vi.fn();
    constructor() {
      FakeRecognizer.made.push(this);
    }
    say(transcript: string) {
      act(() => this.onresult!({ results: [[{ transcript }]] }));
    }
  }
  beforeEach(() => {
    FakeRecognizer.made = [];
  });

  test.each(["SpeechRecognition", "webkitSpeechRecognition"])("through %s: German, one final alternative, the words appended after a blank", async (name) => {
    vi.stubGlobal(name, FakeRecognizer);
    render(<AssistantPage />);
    await type("Buche");
    fireEvent.click(micButton()!);
    const [r] = FakeRecognizer.made;
    expect(r).toMatchObject({ lang: "de-DE", interimResults: false, maxAlternatives: 1, continuous: false });
    expect(r.start).toHaveBeenCalledTimes(1);
    expect(micButton()!.title).toBe("Aufnahme stoppen");
    expect(micButton()!.className).toContain("text-bad");

    r.say("fünf Meter");
    expect(field().value).toBe("Buche fünf Meter");
    expect(runAssistantTurn).not.toHaveBeenCalled();
    act(() => r.onend!());
    expect(micButton()!.title).toBe("Per Sprache diktieren");
  });

  test("into an empty input without a blank; an empty transcript adds nothing; an error ends the recording", async () => {
    vi.stubGlobal("SpeechRecognition", FakeRecognizer);
    render(<AssistantPage />);
    fireEvent.click(micButton()!);
    const [r] = FakeRecognizer.made;
    r.say("");
    expect(field().value).toBe("");
    r.say("Zehn Platten");
    expect(field().value).toBe("Zehn Platten");
    act(() => r.onerror!());
    expect(micButton()!.title).toBe("Per Sprache diktieren");
  });

  test("a click while recording stops the recognizer at once", async () => {
    vi.stubGlobal("SpeechRecognition", FakeRecognizer);
    render(<AssistantPage />);
    fireEvent.click(micButton()!);
    fireEvent.click(micButton()!);
    expect(FakeRecognizer.made[0].stop).toHaveBeenCalledTimes(1);
    expect(micButton()!.title).toBe("Per Sprache diktieren");
    expect(FakeRecognizer.made).toHaveLength(1);
  });
});
