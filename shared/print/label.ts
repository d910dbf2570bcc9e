// Article label: QR code of the bare article number, number, name and
// storage location. The QR writer is loaded only when a label is printed.

import type { Article } from "@/store";
import { escapeHtml, openPrintWindow, type PrintDocument } from "./window";

export const LABEL_WIDTH = 420;
export const LABEL_HEIGHT = 560;
const QR_SIZE = 190;

type LabelArticle = Pick<Article, "artikelnummer" | "name" | "lagerort">;

export function buildLabel(article: LabelArticle, qrMarkup: string): PrintDocument {
  const ort = article.lagerort ? `<div class="ort">${escapeHtml(article.lagerort)}</div>` : "";
  const body =
    '<div class="etikett">' +
    qrMarkup +
    `<div class="nr">${escapeHtml(article.artikelnummer)}</div>` +
    `<div class="name">${escapeHtml(article.name)}</div>` +
    ort +
    "</div>";
  return { title: `Etikett ${article.artikelnummer}`, body };
}

type QrWriter = { write(contents: string, width: number, height: number): SVGSVGElement };

let writer: Promise<QrWriter> | null = null;

function loadQrWriter(): Promise<QrWriter> {
  if (!writer) {
    writer = import("@zxing/browser").then((m) => new m.BrowserQRCodeSvgWriter());
    // A failed load may succeed on the next label.
    writer.catch(() => {
      writer = null;
    });
  }
  return writer;
}

/**
 * Never rejects: a writer that cannot be loaded, or content it refuses (an
 * empty article number), opens no window and shows nothing.
 */
export async function printLabel(article: Article): Promise<void> {
  let qr: string;
  try {
    const w = await loadQrWriter();
    // No hints: the library's defaults (level L, quiet zone 4) hold.
    qr = w.write(article.artikelnummer, QR_SIZE, QR_SIZE).outerHTML;
  } catch {
    return;
  }
  const doc = buildLabel(article, qr);
  openPrintWindow(doc.title, doc.body, LABEL_WIDTH, LABEL_HEIGHT);
}
