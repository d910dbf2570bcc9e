// Dictation through the web view's speech recognition: one German utterance,
// its transcript appended to the input; nothing is sent by itself.

/** The part of the web view's recognizer the page uses. */
export interface Recognizer {
  lang: string;
  interimResults: boolean;
  maxAlternatives: number;
  onresult: ((event: { results: ArrayLike<ArrayLike<{ transcript: string }>> }) => void) | null;
  onend: (() => void) | null;
  onerror: (() => void) | null;
  start(): void;
  stop(): void;
}

type RecognizerClass = new () => Recognizer;
type SpeechWindow = { SpeechRecognition?: RecognizerClass; webkitSpeechRecognition?: RecognizerClass };

function recognizerClass(win: object): RecognizerClass | undefined {
  const w = win as SpeechWindow;
  return w.SpeechRecognition ?? w.webkitSpeechRecognition;
}

export function hasSpeechRecognition(win: object): boolean {
  return recognizerClass(win) !== undefined;
}

/** A recognizer for one German utterance with one final alternative; null when the web view has none. */
export function createRecognizer(win: object): Recognizer | null {
  const Recognition = recognizerClass(win);
  if (!Recognition) return null;
  const r = new Recognition();
  r.lang = "de-DE";
  r.interimResults = false;
  r.maxAlternatives = 1;
  return r;
}

/** The input with a non-empty transcript appended, after a blank when the input is not empty. */
export function appendTranscript(input: string, transcript: string): string {
  if (!transcript) return input;
  return input ? `${input} ${transcript}` : transcript;
}
