"use client";
// Reads one code with the camera and hands its text to the page. The reader
// library loads when the dialog opens, not with the page.

import { useEffect, useRef, useState } from "react";
import { Modal } from "@/shared/ui/Modal";
import { loadMultiFormatReader, startScan } from "./scanSession";

export interface ScannerDialogProps {
  onErgebnis: (text: string) => void;
  onClose: () => void;
}

export function ScannerDialog({ onErgebnis, onClose }: ScannerDialogProps) {
  const videoRef = useRef<HTMLVideoElement>(null);
  const [fehler, setFehler] = useState<string | null>(null);
  // The latest handler, so a re-render of the page neither restarts the camera nor calls a stale one.
  const ergebnisRef = useRef(onErgebnis);
  useEffect(() => {
    ergebnisRef.current = onErgebnis;
  });

  // Once per opening; the cleanup (closing) stops the camera, also one still starting.
  useEffect(() => {
    const video = videoRef.current;
    if (!video) return;
    return startScan(loadMultiFormatReader, video, {
      onResult: (text) => ergebnisRef.current(text),
      onError: setFehler,
    });
  }, []);

  return (
    <Modal titel="Barcode scannen" onClose={onClose}>
      {fehler !== null ? (
        <p className="text-sm text-bad">{fehler}</p>
      ) : (
        <>
          <video
            ref={videoRef}
            className="aspect-video w-full rounded-lg border border-line bg-black object-cover"
            muted
            playsInline
          />
          <p className="mt-2 text-center text-xs text-mut">Barcode vor die Kamera halten – er wird automatisch erkannt.</p>
        </>
      )}
    </Modal>
  );
}
