import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

// The camera: a start that succeeds or fails, and scans the test makes.
const camera = vi.hoisted(() => ({
  failWith: null as unknown,
  starts: [] as unknown[],
  stop: (() => {}) as () => void,
  read: (_text: string) => {},
}));
vi.mock("@zxing/browser", () => ({
  BrowserMultiFormatReader: class {
    async decodeFromVideoDevice(id: unknown, video: unknown, cb: (r: unknown, e: unknown, c: unknown) => void) {
      camera.starts.push([id, video]);
      if (camera.failWith) throw camera.failWith;
      const controls = { stop: () => camera.stop() };
      camera.read = (text) => cb({ getText: () => text }, undefined, controls);
      return controls;
    }
  },
}));
const { ScannerDialog } = await import("./ScannerDialog");

beforeEach(() => {
  camera.failWith = null;
  camera.starts = [];
  camera.stop = () => {};
});
afterEach(() => cleanup());

describe("ScannerDialog", () => {
  test("shows the camera picture with the hint and hands the code to the latest handler without restarting", async () => {
    const first = vi.fn();
    const latest = vi.fn();
    const { rerender } = render(<ScannerDialog onErgebnis={first} onClose={() => {}} />);
    expect(screen.getByRole("heading").textContent).toBe("Barcode scannen");
    expect(screen.getByText("Barcode vor die Kamera halten – er wird automatisch erkannt.")).toBeTruthy();
    await waitFor(() => expect(camera.starts).toEqual([[undefined, document.querySelector("video")]]));

    rerender(<ScannerDialog onErgebnis={latest} onClose={() => {}} />);
    camera.read("K-4003");
    expect(latest).toHaveBeenCalledWith("K-4003");
    expect(first).not.toHaveBeenCalled();
    expect(camera.starts).toHaveLength(1);
  });

  test("a failed start shows only the message, no video", async () => {
    camera.failWith = new DOMException("Permission denied", "NotAllowedError");
    render(<ScannerDialog onErgebnis={() => {}} onClose={() => {}} />);
    expect(
      await screen.findByText(
        "Der Zugriff auf die Kamera wurde nicht erlaubt. Tipp: Ein USB-Barcode-Scanner funktioniert ohne Kamera direkt im Suchfeld.",
      ),
    ).toBeTruthy();
    expect(document.querySelector("video")).toBeNull();
    expect(screen.queryByText(/Barcode vor die Kamera halten/)).toBeNull();
  });

  test("closing stops the camera", async () => {
    const stop = vi.fn();
    camera.stop = stop;
    const onClose = vi.fn();
    const { unmount } = render(<ScannerDialog onErgebnis={() => {}} onClose={onClose} />);
    await waitFor(() => expect(camera.starts).toHaveLength(1));
    await new Promise((r) => setTimeout(r, 0));
    fireEvent.click(screen.getByRole("button", { name: "Schließen" }));
    expect(onClose).toHaveBeenCalled();
    unmount();
    expect(stop).toHaveBeenCalled();
  });
});
