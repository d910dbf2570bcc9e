"use client";
// Dialog frame. The caller owns open/closed: it renders the Modal and removes
// it when onClose fires. Only a press on the backdrop itself or the close
// button closes it, so a drag that ends outside the panel keeps it open.

import { X } from "lucide-react";
import { useId, type ReactNode } from "react";
import { useReportDialog } from "./dialogWatch";

export interface ModalProps {
  titel: string;
  onClose: () => void;
  children?: ReactNode;
  breit?: boolean;
}

export function Modal({ titel, onClose, children, breit = false }: ModalProps) {
  const titleId = useId();
  // The page above learns when its last dialog has closed (focus goes back to it).
  useReportDialog();
  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/70 p-4"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-labelledby={titleId}
        className={`card w-full ${breit ? "max-w-2xl" : "max-w-lg"} max-h-[90vh] overflow-y-auto p-5`}
      >
        <div className="mb-4 flex items-center justify-between">
          <h2 id={titleId} className="text-lg font-semibold">
            {titel}
          </h2>
          <button type="button" className="btn-icon" aria-label="Schließen" onClick={() => onClose()}>
            <X size={16} />
          </button>
        </div>
        {children}
      </div>
    </div>
  );
}
