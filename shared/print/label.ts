// Article label: QR code of the bare article number, number, name and
// storage location. The QR writer is loaded only when a label is printed.

import type { Article } from "@/store";
import { escapeHtml, openBlankPrintWindow, writePrintDocument, type PrintDocument } from "./window";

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

let loaded: QrWriter | null = null;
let loading: Promise<QrWriter> | null = null;

function loadQrWriter(): Promise<QrWriter> {
  if (!loading) {
    loading = import("@zxing/browser").then((m) => (loaded = new m.BrowserQRCodeSvgWriter()));
    // A failed load may succeed on the next label.
    loading.catch(() => {
      loading = null;
    });
  }
  return loading;
}

function writeLabel(win: Window, writer: QrWriter, article: Article): void {
  if (win.closed) return; // closed by the user while the writer loaded
  let qr: string;
  try {
    // No hints: the library's defaults (level L, quiet zone 4) hold.
    qr = writer.write(article.artikelnummer, QR_SIZE, QR_SIZE).outerHTML;
  } catch {
    win.close();
    return;
  }
  const doc = buildLabel(article, qr);
  writePrintDocument(win, doc.title, doc.body);
}

/**
 * Opens the window at once, inside the caller's click (the desktop web view
 * refuses one asked for after an await), then writes the label into it once
 * the QR writer is there. Never rejects: a writer that cannot be loaded, or
 * content it refuses, leaves no window behind and shows nothing.
 */
export function printLabel(article: Article): Promise<void> {
  // The writer refuses an empty number; no window for it, not even briefly.
  if (!article.artikelnummer) return Promise.resolve();
  const win = openBlankPrintWindow(LABEL_WIDTH, LABEL_HEIGHT);
  if (!win) return Promise.resolve();
  if (loaded) {
    writeLabel(win, loaded, article);
    return Promise.resolve();
  }
  return loadQrWriter().then(
    (writer) => writeLabel(win, writer, article),
    () => {
      win.close();
    },
  );
}
