import { describe, expect, it, vi } from "vitest";
import { startScan, type ScanCallback, type ScanReader } from "./scanSession";

const video = {} as HTMLVideoElement;
const TIP = "Tipp: Ein USB-Barcode-Scanner funktioniert ohne Kamera direkt im Suchfeld.";
const flush = () => new Promise((r) => setTimeout(r, 0));

// A reader whose camera start the test completes by hand.
function fakeReader() {
  const controls = { stop: vi.fn() };
  let callback: ScanCallback = () => {};
  let finishStart: () => void = () => {};
  let failStart: (err: unknown) => void = () => {};
  const reader: ScanReader = {
    decodeFromVideoDevice: vi.fn((_id, _video, cb) => {
      callback = cb;
      return new Promise<typeof controls>((resolve, reject) => {
        finishStart = () => resolve(controls);
        failStart = reject;
      });
    }),
  };
  const read = (text: string | undefined) => callback(text === undefined ? undefined : { getText: () => text }, undefined, controls);
  return { reader, controls, read, finishStart: () => finishStart(), failStart: (e: unknown) => failStart(e) };
}

function handlers() {
  return { onResult: vi.fn(), onError: vi.fn() };
}

describe("startScan", () => {
  it("asks for the default camera into the video and delivers the first result once, ignoring empty attempts", async () => {
    const cam = fakeReader();
    const h = handlers();
    startScan(async () => cam.reader, video, h);
    await flush();
    expect(cam.reader.decodeFromVideoDevice).toHaveBeenCalledWith(undefined, video, expect.any(Function));
    cam.finishStart();
    await flush();
    cam.read(undefined);
    expect(h.onResult).not.toHaveBeenCalled();
    cam.read("R-1002");
    cam.read("R-1002");
    cam.read("P-2002");
    expect(h.onResult.mock.calls).toEqual([["R-1002"]]);
    expect(cam.controls.stop).toHaveBeenCalled();
  });

  it("a result that comes before the start has returned is delivered once and the camera stopped", async () => {
    const cam = fakeReader();
    const h = handlers();
    startScan(async () => cam.reader, video, h);
    await flush();
    cam.read("E-3003");
    cam.read("E-3003");
    expect(cam.controls.stop).toHaveBeenCalled();
    cam.finishStart();
    await flush();
    expect(h.onResult.mock.calls).toEqual([["E-3003"]]);
  });

  it("closing while the camera starts stops it once the start completes and delivers nothing", async () => {
    const cam = fakeReader();
    const h = handlers();
    const close = startScan(async () => cam.reader, video, h);
    await flush();
    close();
    expect(cam.controls.stop).not.toHaveBeenCalled();
    cam.finishStart();
    await flush();
    expect(cam.controls.stop).toHaveBeenCalled();
    cam.read("R-1002");
    expect(h.onResult).not.toHaveBeenCalled();
    expect(h.onError).not.toHaveBeenCalled();
  });

  it("closing while the library loads never asks for the camera", async () => {
    const cam = fakeReader();
    let loaded: (r: ScanReader) => void = () => {};
    const close = startScan(() => new Promise((r) => (loaded = r)), video, handlers());
    close();
    loaded(cam.reader);
    await flush();
    expect(cam.reader.decodeFromVideoDevice).not.toHaveBeenCalled();
  });

  it("closing a running scan stops the camera", async () => {
    const cam = fakeReader();
    const close = startScan(async () => cam.reader, video, handlers());
    await flush();
    cam.finishStart();
    await flush();
    close();
    expect(cam.controls.stop).toHaveBeenCalledTimes(1);
  });

  // The desktop window without a camera device: no DOMException, the name on its own class.
  class OverconstrainedError extends Error {
    constraint = "";
  }
  const unnamed = (inside: string) => `Kamera konnte nicht gestartet werden (${inside}). `;
  it.each([
    { what: "refused permission", fail: "start", err: new DOMException("Permission denied", "NotAllowedError"), text: "Der Zugriff auf die Kamera wurde nicht erlaubt. " },
    { what: "an insecure origin", fail: "start", err: new DOMException("The request is not allowed", "SecurityError"), text: "Der Zugriff auf die Kamera wurde nicht erlaubt. " },
    { what: "no camera", fail: "start", err: new DOMException("Requested device not found", "NotFoundError"), text: "Keine Kamera gefunden. " },
    { what: "no camera (older name)", fail: "start", err: Object.assign(new Error("x"), { name: "DevicesNotFoundError" }), text: "Keine Kamera gefunden. " },
    { what: "a camera in use", fail: "start", err: new DOMException("Could not start video source", "NotReadableError"), text: "Die Kamera wird gerade von einem anderen Programm benutzt. " },
    { what: "a camera in use (older name)", fail: "start", err: Object.assign(new Error("x"), { name: "TrackStartError" }), text: "Die Kamera wird gerade von einem anderen Programm benutzt. " },
    { what: "no camera that fits", fail: "start", err: Object.assign(new Error("Invalid constraint"), { name: "OverconstrainedError" }), text: "Keine passende Kamera gefunden. " },
    { what: "no camera that fits, named by its class", fail: "start", err: new OverconstrainedError("Invalid constraint"), text: "Keine passende Kamera gefunden. " },
    { what: "an error the web view does not name", fail: "start", err: new DOMException("Starting videoinput failed", "AbortError"), text: unnamed("Starting videoinput failed") },
    { what: "a thrown non-error", fail: "start", err: false, text: unnamed("false") },
    { what: "a library that does not load", fail: "load", err: new TypeError("Failed to fetch dynamically imported module"), text: unnamed("Failed to fetch dynamically imported module") },
  ])("$what: the dialog says so in German, the web view's text only for what it does not name", async ({ fail, err, text }) => {
    const cam = fakeReader();
    const h = handlers();
    startScan(fail === "load" ? () => Promise.reject(err) : async () => cam.reader, video, h);
    await flush();
    if (fail === "start") cam.failStart(err);
    await flush();
    expect(h.onError.mock.calls).toEqual([[text + TIP]]);
  });

  it("a failure after closing is not reported", async () => {
    const cam = fakeReader();
    const h = handlers();
    const close = startScan(async () => cam.reader, video, h);
    await flush();
    close();
    cam.failStart(new Error("Permission denied"));
    await flush();
    expect(h.onError).not.toHaveBeenCalled();
  });
});

