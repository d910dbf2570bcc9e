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

// An error's message; also for error objects of another realm, whose
// prototype is not this window's Error (DOMException in some web views).
function messageOf(error: unknown): string {
  if (typeof error === "object" && error !== null && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  return String(error);
}

/** The one message for every start failure, with the web view's own message inside. */
export function scannerErrorText(error: unknown): string {
  return (
    `Kamera konnte nicht gestartet werden (${messageOf(error)}). ` +
    "Tipp: Ein USB-Barcode-Scanner funktioniert ohne Kamera direkt im Suchfeld."
  );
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
