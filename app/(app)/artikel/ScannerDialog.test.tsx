import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import type { ScanCallback, ScanReader } from "./scanSession";
import { ScannerDialog } from "./ScannerDialog";

afterEach(() => cleanup());

function runningCamera() {
  const controls = { stop: vi.fn() };
  let callback: ScanCallback = () => {};
  const decodeFromVideoDevice = vi.fn((_id: undefined, _video: HTMLVideoElement, cb: ScanCallback) => {
    callback = cb;
    return Promise.resolve(controls);
  });
  const reader: ScanReader = { decodeFromVideoDevice };
  return { load: async () => reader, decodeFromVideoDevice, controls, read: (t: string) => callback({ getText: () => t }, undefined, controls) };
}

describe("ScannerDialog", () => {
  test("shows the camera picture with the hint and hands the code to the latest handler without restarting", async () => {
    const cam = runningCamera();
    const first = vi.fn();
    const latest = vi.fn();
    const { rerender } = render(<ScannerDialog onErgebnis={first} onClose={() => {}} loadReader={cam.load} />);
    expect(screen.getByRole("heading").textContent).toBe("Barcode scannen");
    expect(screen.getByText("Barcode vor die Kamera halten – er wird automatisch erkannt.")).toBeTruthy();
    await waitFor(() => expect(cam.decodeFromVideoDevice).toHaveBeenCalledTimes(1));
    expect(cam.decodeFromVideoDevice.mock.calls[0][1]).toBe(document.querySelector("video"));

    rerender(<ScannerDialog onErgebnis={latest} onClose={() => {}} loadReader={cam.load} />);
    cam.read("K-4003");
    expect(latest).toHaveBeenCalledWith("K-4003");
    expect(first).not.toHaveBeenCalled();
    expect(cam.decodeFromVideoDevice).toHaveBeenCalledTimes(1);
  });

  test("a failed start shows only the message, no video", async () => {
    const load = () => Promise.reject(new DOMException("Permission denied", "NotAllowedError"));
    render(<ScannerDialog onErgebnis={() => {}} onClose={() => {}} loadReader={load} />);
    expect(
      await screen.findByText(
        "Kamera konnte nicht gestartet werden (Permission denied). Tipp: Ein USB-Barcode-Scanner funktioniert ohne Kamera direkt im Suchfeld.",
      ),
    ).toBeTruthy();
    expect(document.querySelector("video")).toBeNull();
    expect(screen.queryByText(/Barcode vor die Kamera halten/)).toBeNull();
  });

  test("closing stops the camera", async () => {
    const cam = runningCamera();
    const onClose = vi.fn();
    const { unmount } = render(<ScannerDialog onErgebnis={() => {}} onClose={onClose} loadReader={cam.load} />);
    await waitFor(() => expect(cam.decodeFromVideoDevice).toHaveBeenCalled());
    await Promise.resolve();
    fireEvent.click(screen.getByRole("button", { name: "Schließen" }));
    expect(onClose).toHaveBeenCalled();
    unmount();
    expect(cam.controls.stop).toHaveBeenCalled();
  });
});
