"use client";
// The chat with the assistant: one conversation held by the page alone, example
// prompts, tool pills, a status line while a turn runs, and dictation.

import { LoaderCircle, Mic, MicOff, Send, Sparkles, Wrench } from "lucide-react";
import Link from "next/link";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { API_KEY_STORAGE_KEY, NO_KEY, runAssistantTurn, type ConversationHistory, type ConversationMessage } from "@/assistant";
import { errorMessage } from "@/shared/errorText";
import { appendTranscript, createRecognizer, hasSpeechRecognition, type Recognizer } from "./dictation";

export const SUGGESTED_PROMPTS = [
  "Gib mir den Lagerleiter-Bericht",
  "Was muss nachbestellt werden und wie lange reichen die Bestände?",
  "Welche Artikel liegen nur rum und binden Kapital?",
  "Buche 5 m Entnahme auf R-1001 für Auftrag 26-130",
  "Wie viele PVC-Rohre haben wir noch?",
] as const;

export const NO_KEY_TEXT = "Kein API-Schlüssel gefunden. Bitte in den Einstellungen einen Anthropic-API-Schlüssel hinterlegen.";

function readStoredKey(): string | null {
  try {
    return window.localStorage.getItem(API_KEY_STORAGE_KEY);
  } catch {
    return null;
  }
}

export function AssistantPage() {
  const [history, setHistory] = useState<ConversationHistory>([]);
  const [input, setInput] = useState("");
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [storedKey, setStoredKey] = useState<string | null>(null);
  const [dictationAvailable, setDictationAvailable] = useState(false);
  const [recording, setRecording] = useState(false);
  const recognizer = useRef<Recognizer | null>(null);
  const endMarker = useRef<HTMLDivElement>(null);
  // A second send can arrive before React has re-rendered with busy set.
  const running = useRef(false);
  const historyNow = useRef(history);
  historyNow.current = history;

  useEffect(() => {
    setStoredKey(readStoredKey());
    setDictationAvailable(hasSpeechRecognition(window));
  }, []);

  useEffect(() => {
    endMarker.current?.scrollIntoView?.({ behavior: "smooth" });
  }, [history, busy]);

  async function send(text: string) {
    const trimmed = text.trim();
    if (!trimmed || running.current) return;
    running.current = true;
    setError(null);
    setBusy(true);
    setInput("");
    const next: ConversationHistory = [...historyNow.current, { role: "user", content: trimmed }];
    setHistory(next);
    // What a failed turn leaves: the tools it ran, with their results, so the
    // next turn tells the model they ran instead of asking for them again.
    let kept = next;
    try {
      setHistory(
        await runAssistantTurn(
          next,
          storedKey,
          (e) => setStatus(`Führe aus: ${e.name} …`),
          (h) => {
            kept = h;
          },
        ),
      );
    } catch (err) {
      setHistory(kept);
      const message = errorMessage(err);
      setError(message === NO_KEY ? NO_KEY_TEXT : message);
    } finally {
      running.current = false;
      setBusy(false);
      setStatus(null);
    }
  }

  function onSubmit(e: FormEvent) {
    e.preventDefault();
    void send(input);
  }

  function toggleDictation() {
    if (recording) {
      recognizer.current?.stop();
      setRecording(false);
      return;
    }
    const r = createRecognizer(window);
    if (!r) return;
    recognizer.current = r;
    r.onresult = (event) => {
      const transcript = event.results[0]?.[0]?.transcript ?? "";
      setInput((current) => appendTranscript(current, transcript));
    };
    r.onend = () => setRecording(false);
    r.onerror = () => setRecording(false);
    setRecording(true);
    r.start();
  }

  return (
    <div className="flex h-[calc(100vh-6.5rem)] flex-col md:h-[calc(100vh-4rem)]">
      <div className="mb-4 flex items-center gap-3">
        <div className="flex h-10 w-10 items-center justify-center rounded-xl bg-acc/10 text-acc">
          <Sparkles size={20} />
        </div>
        <div>
          <h1 className="text-2xl font-bold">KI-Assistent</h1>
          <p className="text-sm text-mut">Legt Sektionen &amp; Artikel an, bucht Bestände und beantwortet Lagerfragen.</p>
        </div>
      </div>

      {!storedKey && history.length === 0 && (
        <div className="mb-3 rounded-xl border border-warn/30 bg-warn/5 px-4 py-3 text-sm text-mut">
          Hinweis: Der Assistent braucht einen Anthropic-API-Schlüssel. Falls auf dem Server keiner hinterlegt ist, kannst du deinen eigenen in den{" "}
          <Link href="/einstellungen" className="text-acc underline">
            Einstellungen
          </Link>{" "}
          speichern.
        </div>
      )}

      <div className="card flex-1 overflow-y-auto p-4">
        {history.length === 0 && (
          <div className="flex h-full flex-col items-center justify-center gap-4">
            <p className="text-sm text-mut">Probier zum Beispiel:</p>
            <div className="flex max-w-lg flex-wrap justify-center gap-2">
              {SUGGESTED_PROMPTS.map((prompt) => (
                <button key={prompt} type="button" className="chip" onClick={() => void send(prompt)}>
                  {prompt}
                </button>
              ))}
            </div>
          </div>
        )}
        <div className="space-y-3">
          {history.map((message, i) => (
            <Message key={i} message={message} />
          ))}
          {busy && (
            <div className="flex items-center gap-2 text-sm text-mut">
              <LoaderCircle size={15} className="animate-spin" />
              {status ?? "Denke nach …"}
            </div>
          )}
          {error !== null && <div className="rounded-xl border border-bad/30 bg-bad/5 px-4 py-3 text-sm text-bad">{error}</div>}
          <div ref={endMarker} />
        </div>
      </div>

      <form className="mt-3 flex gap-2" onSubmit={onSubmit}>
        <input
          className="input"
          placeholder={'z. B. "Lege 20 Platten PE-HD 15 mm in Sektion Platten an" \u2026'}
          value={input}
          onChange={(e) => setInput(e.target.value)}
          disabled={busy}
        />
        {dictationAvailable && (
          <button
            type="button"
            className={recording ? "btn shrink-0 border-bad/60 bg-bad/10 text-bad" : "btn shrink-0"}
            title={recording ? "Aufnahme stoppen" : "Per Sprache diktieren"}
            onClick={toggleDictation}
            disabled={busy}
          >
            {recording ? <MicOff size={15} /> : <Mic size={15} />}
          </button>
        )}
        <button type="submit" className="btn btn-acc shrink-0" disabled={busy || input.trim() === ""}>
          <Send size={15} />
          <span className="hidden sm:inline">Senden</span>
        </button>
      </form>
    </div>
  );
}

// Model and tool texts are shown as plain text: React escapes them, nothing is parsed as markup.
function Message({ message }: { message: ConversationMessage }) {
  if (message.role === "user") {
    if (typeof message.content !== "string") return null; // tool results are never shown
    return (
      <div className="flex justify-end">
        <div className="max-w-[80%] rounded-2xl rounded-br-sm bg-acc/15 px-4 py-2.5 text-sm whitespace-pre-wrap">{message.content}</div>
      </div>
    );
  }
  const blocks = Array.isArray(message.content) ? message.content : [];
  return (
    <div className="space-y-2">
      {blocks.map((block, i) => {
        if (block?.type === "tool_use") {
          return (
            <div key={i} className="inline-flex items-center gap-1.5 rounded-full border border-line bg-bg2 px-3 py-1 text-xs text-mut">
              <Wrench size={11} /> {String(block.name)}
            </div>
          );
        }
        if (block?.type === "text" && typeof block.text === "string" && block.text !== "") {
          return (
            <div key={i} className="max-w-[80%] rounded-2xl rounded-bl-sm border border-line bg-bg2 px-4 py-2.5 text-sm whitespace-pre-wrap">
              {block.text}
            </div>
          );
        }
        return null;
      })}
    </div>
  );
}
