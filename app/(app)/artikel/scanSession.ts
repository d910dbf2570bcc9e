// One camera scan from start to the first result or to closing: the done flag
// that allows one delivery, and stopping a camera that finishes starting after
// the dialog has closed. The reader comes from a loader so the library loads
// on demand and tests can hand in their own.

export interface ScanControls {
  stop(): void;
}

export type ScanCallback = (
  result: { getText(): string } | undefined,
  error: unknown,
  controls: ScanControls,
) => void;

export interface ScanReader {
  decodeFromVideoDevice(deviceId: undefined, video: HTMLVideoElement, callback: ScanCallback): Promise<ScanControls>;
}

export interface ScanHandlers {
  onResult(text: string): void;
  onError(text: string): void;
}

const TIP = "Tipp: Ein USB-Barcode-Scanner funktioniert ohne Kamera direkt im Suchfeld.";

// The camera failures the web views name, in German; older names in the table too.
const NO_CAMERA = "Keine Kamera gefunden.";
const IN_USE = "Die Kamera wird gerade von einem anderen Programm benutzt.";
const REFUSED = "Der Zugriff auf die Kamera wurde nicht erlaubt.";
const NONE_FITS = "Keine passende Kamera gefunden.";
const CAMERA_FAILURES: Readonly<Record<string, string>> = {
  NotFoundError: NO_CAMERA,
  DevicesNotFoundError: NO_CAMERA,
  NotReadableError: IN_USE,
  TrackStartError: IN_USE,
  NotAllowedError: REFUSED,
  PermissionDeniedError: REFUSED,
  SecurityError: REFUSED,
  // The desktop window without any camera device says this too.
  OverconstrainedError: NONE_FITS,
  ConstraintNotSatisfiedError: NONE_FITS,
};

type ErrorLike = { name?: unknown; message?: unknown; constructor?: { name?: unknown } };

// Also for error objects of another realm, whose prototype is not this
// window's Error (DOMException in some web views), and for one whose name
// stands only on its class.
function cameraFailure(error: unknown): string | undefined {
  if (typeof error !== "object" || error === null) return undefined;
  const e = error as ErrorLike;
  for (const name of [e.name, e.constructor?.name]) {
    if (typeof name === "string" && Object.hasOwn(CAMERA_FAILURES, name)) return CAMERA_FAILURES[name];
  }
  return undefined;
}

function messageOf(error: unknown): string {
  if (typeof error === "object" && error !== null && typeof (error as ErrorLike).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

/**
 * What the dialog says when the camera does not start: a failure the web view
 * names in German; any other with the web view's own message in parentheses.
 */
export function scannerErrorText(error: unknown): string {
  const known = cameraFailure(error);
  if (known !== undefined) return `${known} ${TIP}`;
  return `Kamera konnte nicht gestartet werden (${messageOf(error)}). ${TIP}`;
}

/** Loads the reader library and creates a reader with its default settings (every format, no hints). */
export async function loadMultiFormatReader(): Promise<ScanReader> {
  const { BrowserMultiFormatReader } = await import("@zxing/browser");
  return new BrowserMultiFormatReader();
}

function stopQuietly(controls: ScanControls | null | undefined) {
  try {
    controls?.stop();
  } catch {
    // The camera is being released anyway; nothing to tell the user.
  }
}

/** Starts the camera into `video`; the returned function closes the scan. */
export function startScan(loadReader: () => Promise<ScanReader>, video: HTMLVideoElement, handlers: ScanHandlers): () => void {
  let done = false;
  let controls: ScanControls | null = null;

  (async () => {
    try {
      const reader = await loadReader();
      // Closed while the library loaded: the camera is never asked for.
      if (done) return;
      const started = await reader.decodeFromVideoDevice(undefined, video, (result, _error, running) => {
        if (!result || done) return;
        done = true;
        // The first result can come before the start has returned its controls.
        stopQuietly(running ?? controls);
        handlers.onResult(result.getText());
      });
      controls = started;
      // Closed, or a result came, while the camera was starting.
      if (done) stopQuietly(started);
    } catch (err) {
      if (!done) handlers.onError(scannerErrorText(err));
    }
  })();

  return () => {
    done = true;
    stopQuietly(controls);
  };
}
